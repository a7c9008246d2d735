/*
 * Builds the filters of the operations list and reports how many are active. They come either from
 * the text parameters of a query or from a target category, which is first translated into an
 * operation type and sub-type. copyWith derives a changed set and leaves the original as it is, so
 * a filter is switched off through a clear flag and not by passing none.
 */
#include "features/operations/models/operation_filter_params.h"

#include "core/data/text_filters.h"

#include <QDate>

#include <algorithm>
#include <iterator>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isNotBlank(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// Clearing wins over a given value, and none given means "keep the old one". That is why none
// alone cannot remove a filter.
template<typename Value>
std::optional<Value> keptUnless(bool clear, const std::optional<Value> &given, const std::optional<Value> &old)
{
    if (clear)
        return std::nullopt;
    return given ? given : old;
}

std::optional<QString> valueOf(const QMap<QString, QString> &query, const QString &key)
{
    const auto found = query.constFind(key);
    // A key that is present with an empty value counts as found, so firstOf does not go on to the
    // fallback key in that case.
    return found == query.cend() ? std::nullopt : std::optional(*found);
}

std::optional<QString> firstOf(const QMap<QString, QString> &query, const QString &key, const QString &fallbackKey)
{
    const auto value = valueOf(query, key);
    return value ? value : valueOf(query, fallbackKey);
}

// A day alone starts at local midnight.
std::optional<QDateTime> parsedDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The first format that gives a valid time wins. Text that fits none ends as none, which makes
    // fromQueryParams leave out the whole period.
    for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::ISODate})
        if (const QDateTime parsed = QDateTime::fromString(*text, format); parsed.isValid())
            return parsed;
    if (const QDate day = QDate::fromString(*text, Qt::ISODate); day.isValid())
        return QDateTime(day, QTime(0, 0));
    return std::nullopt;
}

struct CategoryFilter
{
    std::optional<OperationType> detailType;
    std::optional<QString> subType;
};

// Several keys share a type: "calcio" is entertainment with a sub-type, "contenuti" entertainment
// without one, and both energy keys give the same filter. The type alone cannot tell them apart,
// so the category key has to be kept beside it. An unknown key gives neither type nor sub-type.
CategoryFilter filterOfCategory(const QString &key)
{
    static const QMap<QString, CategoryFilter> categories{
        {u"mnp"_s, {OperationType::mnp, {}}},
        {u"unica"_s, {OperationType::unica, {}}},
        {u"nip"_s, {OperationType::nip, {}}},
        {u"al"_s, {OperationType::al, {}}},
        {u"telepass"_s, {OperationType::telepass, {}}},
        {u"fin"_s, {OperationType::fin, {}}},
        {u"upselling"_s, {OperationType::upselling, {}}},
        {u"cb"_s, {OperationType::cb, {}}},
        {u"ricontatti"_s, {OperationType::ricontatto, {}}},
        {u"calcio"_s, {OperationType::entertainment, u"calcio"_s}},
        {u"contenuti"_s, {OperationType::entertainment, {}}},
        {u"business"_s, {OperationType::business, {}}},
        {u"energiaNerox"_s, {OperationType::energy, {}}},
        {u"energiaAltri"_s, {OperationType::energy, {}}},
    };
    return categories.value(key);
}

} // namespace

bool OperationFilterParams::isEmpty() const
{
    // The category label and the staff name are left out, as they accompany a key or id and narrow
    // nothing alone.
    return !isNotBlank(searchTerm) && !dateRange && !detailType && !isNotBlank(subType) && !categoryKey && !staffId &&
           !storeId;
}

int OperationFilterParams::activeFiltersCount() const
{
    // A sub-type beside a category is not counted, since fromTargetCategory derives it from that
    // category. A "calcio" target without staff or store thus counts 3: period, type and category.
    const bool counted[] = {isNotBlank(searchTerm),
                            dateRange.has_value(),
                            detailType.has_value(),
                            categoryKey.has_value(),
                            staffId.has_value(),
                            storeId.has_value(),
                            isNotBlank(subType) && !categoryKey};
    return int(std::count(std::begin(counted), std::end(counted), true));
}

OperationFilterParams OperationFilterParams::copyWith(const Changes &changes) const
{
    // Starting from a full copy carries the search term and the store over unchanged.
    OperationFilterParams copy = *this;
    copy.dateRange = keptUnless(changes.clearRange, changes.dateRange, dateRange);
    copy.detailType = keptUnless(changes.clearDetailType, changes.detailType, detailType);
    copy.subType = keptUnless(changes.clearSubType, changes.subType, subType);
    // The category can be cleared here but not replaced. Key and label go together, while the type
    // and sub-type that came with them stay unless their own flags are set.
    if (changes.clearCategory) {
        copy.categoryKey.reset();
        copy.categoryLabel.reset();
    }
    copy.staffId = keptUnless(changes.clearStaff, changes.staffId, staffId);
    // A caller that changes the staff id must give the new name too, or the old name stays beside
    // the new id.
    copy.staffDisplayName = keptUnless(changes.clearStaff, changes.staffDisplayName, staffDisplayName);
    return copy;
}

OperationFilterParams OperationFilterParams::fromQueryParams(const QMap<QString, QString> &query)
{
    OperationFilterParams params;
    const auto start = parsedDateTime(valueOf(query, u"startDate"_s));
    const auto end = parsedDateTime(valueOf(query, u"endDate"_s));
    // A period needs both ends; a single one is ignored instead of being read as open-ended.
    if (start && end)
        params.dateRange = DateTimeRange{*start, *end};
    params.detailType = operationTypeFromValue(firstOf(query, u"type"_s, u"detailType"_s));
    params.searchTerm = firstOf(query, u"search"_s, u"searchTerm"_s);
    params.subType = valueOf(query, u"subType"_s);
    params.categoryKey = valueOf(query, u"categoryKey"_s);
    params.categoryLabel = valueOf(query, u"categoryLabel"_s);
    params.staffId = valueOf(query, u"staffId"_s);
    params.staffDisplayName = valueOf(query, u"staffDisplayName"_s);
    // The repository requires store ids to be UUIDs, so other text leaves the store filter off
    // instead of reaching the query.
    if (const auto storeId = valueOf(query, u"storeId"_s); storeId && isUuidText(*storeId))
        params.storeId = storeId;
    return params;
}

OperationFilterParams OperationFilterParams::fromTargetCategory(const QString &categoryKey,
                                                                const QString &categoryLabel,
                                                                const std::optional<QString> &staffId,
                                                                const DateTimeRange &targetPeriod,
                                                                const std::optional<QString> &targetStoreId,
                                                                const std::optional<QString> &staffDisplayName)
{
    const CategoryFilter category = filterOfCategory(categoryKey);
    OperationFilterParams params;
    params.dateRange = targetPeriod;
    params.detailType = category.detailType;
    params.subType = category.subType;
    // The key is kept even when filterOfCategory does not know it, so the category still counts as
    // an active filter.
    params.categoryKey = categoryKey;
    params.categoryLabel = categoryLabel;
    params.staffId = staffId;
    params.staffDisplayName = staffDisplayName;
    params.storeId = targetStoreId;
    return params;
}

} // namespace korvan
