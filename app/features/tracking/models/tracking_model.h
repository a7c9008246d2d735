#pragma once

#include "core/data/record.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvan {

// The kind of a timeline entry, stored by member name. The program writes status changes and typed
// notes; the other kinds are only read and shown.
enum class TrackingType { statusChange, manualNote, systemAlert, customerContact, assignment };

[[nodiscard]] QString trackingTypeName(TrackingType type);
// Any other text is a note.
[[nodiscard]] TrackingType trackingTypeFromString(const std::optional<QString> &text);

// The kind of record an entry belongs to, stored by member name; only tickets' entries are written.
enum class TrackingParentType { ticket, operation };

[[nodiscard]] QString trackingParentTypeName(TrackingParentType type);
// Any other text is a ticket.
[[nodiscard]] TrackingParentType trackingParentTypeFromString(const std::optional<QString> &text);

// One entry of a record's timeline, a row of trackings: what happened or what a colleague wrote, for the
// staff only or meant to be told to the customer. The backend gives a new entry its id and time.
struct TrackingModel
{
    std::optional<QString> id;
    // Local time, as the timeline shows it.
    QDateTime createdAt;
    QString companyId;
    // None: written by the system.
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    QString parentId;
    TrackingParentType parentType = TrackingParentType::ticket;
    TrackingType eventType = TrackingType::manualNote;
    bool isInternal = true;
    QString message;

    [[nodiscard]] static const Columns<TrackingModel> &columns();

    bool operator==(const TrackingModel &) const = default;
};

// A ticket's entry as the program writes it, stamped with the local time given (the backend's time is kept).
[[nodiscard]] TrackingModel ticketEvent(QDateTime createdAt, QString companyId, QString message, QString parentId,
                                        TrackingType eventType, bool isInternal = true,
                                        std::optional<QString> staffId = {});

} // namespace korvan
