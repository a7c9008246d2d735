/*
 * Holds one company as plain values that can be copied and compared, with the column list that
 * ties them to the database.
 */
#pragma once

#include "core/data/record.h"
#include "features/company/models/label_format.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvan {

// A row of companies: the tenant every other row belongs to.
struct CompanyModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    QString userId;
    QString name;
    QString address;
    QString zipCode;
    QString city;
    QString province;
    QString vatId;
    QString fiscalCode;
    QString sdi;
    // Phone and email start as an empty text rather than unset, which matches what their columns
    // give for a row without one.
    std::optional<QString> phone = QString();
    std::optional<QString> email = QString();
    std::optional<QString> logoUrl;
    std::optional<QString> ticketDisclaimer;
    LabelFormat labelFormat = LabelFormat::none;
    // Choosing a fixed label format overwrites both sizes; with none or custom they stay as they
    // are.
    std::optional<double> labelWidth;
    std::optional<double> labelHeight;
    bool isLabelVertical = false;

    [[nodiscard]] static const Columns<CompanyModel> &columns();

    bool operator==(const CompanyModel &) const = default;
};

} // namespace korvan
