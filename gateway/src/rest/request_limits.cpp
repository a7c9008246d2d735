/*
 * Walks a parsed query to add up what it asks for, then holds the totals against the limits and
 * throws on the first one exceeded. select() recurses through embeds and condition() through logic
 * trees, and both hand columns to field(). All of them add to one Demand, so the checks must wait
 * until the walk is done.
 */
#include "rest/request_limits.h"

#include "rest/rest_error.h"

namespace korvan::gateway::rest {

namespace {

// What a query string asks for, counted over every level.
struct Demand
{
    qint64 bindParameters = 0;
    qint64 longestList = 0;
    qint64 longestPath = 0;
    qint64 embedDepth = 0;
    qint64 selectItems = 0;

    void field(const Field &field)
    {
        longestPath = qMax<qint64>(longestPath, field.path.size());
        bindParameters += field.path.size();
    }

    // A logic node costs nothing itself, only the filters below it do. A filter takes one
    // parameter plus one per path step, and its list adds none: three items on a column without a
    // path give bindParameters 1 and longestList 3.
    void condition(const Condition &condition)
    {
        if (condition.kind != Condition::Kind::Filter) {
            for (const Condition &child : condition.children)
                this->condition(child);
            return;
        }
        ++bindParameters;
        field(condition.field);
        longestList = qMax<qint64>(longestList, condition.operation.list.size());
    }

    void select(const std::vector<SelectItem> &items, qint64 depth)
    {
        embedDepth = qMax(embedDepth, depth);
        for (const SelectItem &item : items) {
            ++selectItems;
            field(item.field);
            // An embed without children still recurses, so it counts as a level.
            if (item.kind == SelectItem::Kind::Embed)
                select(item.children, depth + 1);
        }
    }

    void level(const EmbedPath &path, const LevelParams &level)
    {
        embedDepth = qMax<qint64>(embedDepth, path.size());
        for (const Condition &condition : level.conditions)
            this->condition(condition);
        for (const OrderTerm &term : level.order)
            field(term.field);
        bindParameters += (level.limit ? 1 : 0) + (level.offset ? 1 : 0);
    }
};

void require(qint64 asked, int allowed, const QString &what)
{
    // Asking for exactly the allowed number passes.
    if (asked > allowed)
        throw RestException(errors::tooLarge(what, asked, allowed));
}

} // namespace

void enforceRequestLimits(const QueryParams &query, const RestLimits &limits)
{
    Demand demand;
    demand.select(query.select, 0);
    for (auto level = query.levels.cbegin(); level != query.levels.cend(); ++level)
        demand.level(level.key(), level.value());
    require(demand.longestList, limits.inListItems, QStringLiteral("items in one list"));
    require(demand.longestPath, limits.jsonPathSteps, QStringLiteral("JSON path steps after one column"));
    require(demand.embedDepth, limits.embedDepth, QStringLiteral("levels of embedded resources"));
    require(demand.selectItems, limits.selectItems, QStringLiteral("select items"));
    require(demand.bindParameters, limits.bindParameters, QStringLiteral("query parameters"));
}

} // namespace korvan::gateway::rest
