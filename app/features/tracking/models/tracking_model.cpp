/*
 * Maps timeline entries to and from JSON rows through one list of columns, each pairing a reader
 * with a writer. Enum values travel as text, by way of name tables indexed by the enum's number,
 * and a builder makes new entries that belong to a ticket.
 */
#include "features/tracking/models/tracking_model.h"

#include "core/data/row_reader.h"

#include <array>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

using M = TrackingModel;

// The order must follow the enumerators of TrackingType, because both directions use the position.
// A new enumerator needs its name at the same place, or trackingTypeName() would index past the
// end.
const std::array<QString, 5> &typeNames()
{
    static const std::array<QString, 5> names{u"statusChange"_s, u"manualNote"_s, u"systemAlert"_s,
                                              u"customerContact"_s, u"assignment"_s};
    return names;
}

// Tied by position to TrackingParentType in the same way.
const std::array<QString, 2> &parentTypeNames()
{
    static const std::array<QString, 2> names{u"ticket"_s, u"operation"_s};
    return names;
}

// Returns the enumerator whose number is the position of the matching name: "systemAlert" is found
// at index 2 and becomes the value 2. The comparison is exact, case included, and absent or
// unknown text gives the fallback.
template<typename Enum, std::size_t N>
Enum byName(const std::array<QString, N> &names, const std::optional<QString> &text, Enum fallback)
{
    for (std::size_t index = 0; index < N; ++index)
        if (text && names[index] == *text)
            return static_cast<Enum>(index);
    return fallback;
}

} // namespace

QString trackingTypeName(TrackingType type)
{
    return typeNames()[static_cast<std::size_t>(type)];
}

TrackingType trackingTypeFromString(const std::optional<QString> &text)
{
    return byName(typeNames(), text, TrackingType::manualNote);
}

QString trackingParentTypeName(TrackingParentType type)
{
    return parentTypeNames()[static_cast<std::size_t>(type)];
}

TrackingParentType trackingParentTypeFromString(const std::optional<QString> &text)
{
    return byName(parentTypeNames(), text, TrackingParentType::ticket);
}

// The list is built on the first call and shared from then on.
const Columns<TrackingModel> &TrackingModel::columns()
{
    static const Columns<M> list{
        column::id(&M::id),
        // Sent only for an entry that exists already; a new one takes the backend's time.
        {u"created_at"_s, Column<M>::Kind::data,
         [](M &m, const QJsonObject &r) {
             // Read only so that an entry without its time fails like any record missing a required column.
             (void)row::requiredText(r, u"created_at"_s);
             const auto value = row::strictDateTime(r, u"created_at"_s);
             // Held in local time; a value that can't be read as a time leaves an invalid
             // QDateTime.
             m.createdAt = value ? value->toLocalTime() : QDateTime();
         },
         [](const M &m) {
             // Turned back to UTC on the way out: 14:30 at two hours ahead of UTC is sent as
             // 12:30:00.000Z.
             return m.id ? std::optional<QJsonValue>(m.createdAt.toUTC().toString(Qt::ISODateWithMs)) : std::nullopt;
         }},
        column::requiredText(u"company_id"_s, &M::companyId),
        column::optionalText(u"staff_id"_s, &M::staffId),
        {u"staff_members"_s, Column<M>::Kind::readOnly,
         [](M &m, const QJsonObject &r) {
             const QJsonValue staff = r.value(u"staff_members"_s);
             // An entry without a staff member has no embedded object, so the name stays unset.
             // The writer below returns nothing, as the name belongs to another table.
             m.staffName = staff.isObject() ? row::optionalText(staff.toObject(), u"name"_s) : std::nullopt;
         },
         [](const M &) { return std::optional<QJsonValue>(); }},
        column::requiredText(u"parent_id"_s, &M::parentId),
        {u"parent_type"_s, Column<M>::Kind::data,
         [](M &m, const QJsonObject &r) {
             // The column has to be there, but a name that isn't in the table is tolerated and
             // read as ticket.
             m.parentType = trackingParentTypeFromString(row::requiredText(r, u"parent_type"_s));
         },
         [](const M &m) { return std::optional<QJsonValue>(trackingParentTypeName(m.parentType)); }},
        {u"event_type"_s, Column<M>::Kind::data,
         [](M &m, const QJsonObject &r) {
             // Likewise, an unknown event name is read as manualNote.
             m.eventType = trackingTypeFromString(row::requiredText(r, u"event_type"_s));
         },
         [](const M &m) { return std::optional<QJsonValue>(trackingTypeName(m.eventType)); }},
        column::flag(u"is_internal"_s, &M::isInternal, true),
        column::requiredText(u"message"_s, &M::message),
    };
    return list;
}

// Leaves id unset, which marks the entry as new: the created_at writer above then sends nothing,
// and createdAt stays a local value. staffName is not filled in either, even when a staffId is
// given.
TrackingModel ticketEvent(QDateTime createdAt, QString companyId, QString message, QString parentId,
                          TrackingType eventType, bool isInternal, std::optional<QString> staffId)
{
    TrackingModel entry;
    entry.createdAt = std::move(createdAt);
    entry.companyId = std::move(companyId);
    entry.staffId = std::move(staffId);
    entry.parentId = std::move(parentId);
    entry.parentType = TrackingParentType::ticket;
    entry.eventType = eventType;
    entry.isInternal = isInternal;
    entry.message = std::move(message);
    return entry;
}

} // namespace korvan
