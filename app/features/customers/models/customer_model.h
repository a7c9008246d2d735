#pragma once

#include "core/data/record.h"
#include "features/attachments/models/attachment_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace korvan {

// A row of customers: a private person or a business of the company's register. Names and e-mail
// addresses are stored lower-cased and shown title-cased; fiscal codes are stored upper-cased.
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
    bool isActive = true;
    std::optional<QList<AttachmentModel>> attachments;
    bool isBusiness = false;
    std::optional<QString> fiscalCode;

    [[nodiscard]] static const Columns<CustomerModel> &columns();
    [[nodiscard]] static CustomerModel fromMap(const QJsonObject &row) { return readRecord<CustomerModel>(row); }

    bool operator==(const CustomerModel &) const = default;
};

} // namespace korvan
