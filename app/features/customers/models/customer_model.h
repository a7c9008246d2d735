#pragma once

#include "core/data/record.h"
#include "features/attachments/models/attachment_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace korvan {

// A customer of the company: a private person or a business. Names and e-mail addresses are stored in
// lower case and fiscal codes in upper case, whatever was typed; names read back title-cased.
struct CustomerModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    QString name;
    QString phoneNumber;
    QString alternativePhoneNumber;
    QString email;
    QString note;
    std::optional<QDateTime> lastContactDate;
    bool doNotDisturb = false;
    QString companyId;
    // Only active customers are listed; nothing in the program changes it.
    bool isActive = true;
    // None when the row was read without its files.
    std::optional<QList<AttachmentModel>> attachments;
    bool isBusiness = false;
    // The personal fiscal code or the VAT number.
    std::optional<QString> fiscalCode;

    [[nodiscard]] static const Columns<CustomerModel> &columns();

    // The files read with the row; empty when it was read without them.
    [[nodiscard]] QList<AttachmentModel> files() const { return attachments.value_or(QList<AttachmentModel>()); }

    bool operator==(const CustomerModel &) const = default;
};

} // namespace korvan
