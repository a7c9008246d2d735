#pragma once

#include "core/data/record.h"
#include "features/attachments/models/attachment_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan {

// A transport document under which tickets leave for an outside repair lab, a row of shipping_documents,
// with its stored files (the printed document among them) when the read embedded them.
struct ShippingDocumentModel
{
    std::optional<QString> id;
    QString companyId;
    QStringList ticketIds;
    QString providerId;
    QString destinationLocationId;
    QString docNumber;
    // The date printed on the paper: a wall-clock time, kept and written without a zone.
    QDateTime docDate;
    qint64 packageCount = 1;
    // Kilograms.
    std::optional<double> weight;
    QString shippingReason = kDefaultShippingReason;
    // The outward appearance of the goods (box, envelope), printed as such.
    std::optional<QString> notes;
    QList<AttachmentModel> attachments;

    static inline const QString kDefaultShippingReason = QStringLiteral("Riparazione esterna");

    [[nodiscard]] static const Columns<ShippingDocumentModel> &columns();

    // The company is left out: a document is the same whichever session's copy holds it.
    bool operator==(const ShippingDocumentModel &other) const;
};

} // namespace korvan
