/*
 * Keeps a live copy of a table's rows by joining a query with the realtime changes that follow it.
 * StreamBuilder gathers the table, filter, order and limit as a value, and listen hands them to a
 * TableStream, which joins a channel and fetches. Fetches replace the rows, changes edit them by
 * primary key, and both then emit a sorted and cut view. Once m_closed is set, late answers,
 * changes and statuses are ignored.
 */
#include "supabase/stream.h"

#include "supabase/client.h"
#include "supabase/postgrest_encoding.h"

#include <algorithm>
#include <utility>

namespace supabase {

namespace stream {

// Writes the filter in the form column=op.value, so "eq" on column id starts with "id=eq."; "in"
// needs its own branch because its value is a list.
QString realtimeFilter(const Filter &filter)
{
    if (filter.op == QLatin1String("in"))
        return filter.column + QLatin1String("=in.") + postgrest::inList(filter.value.toList());
    return filter.column + QLatin1Char('=') + filter.op + QLatin1Char('.') + postgrest::valueText(filter.value);
}

namespace {

// Scans from the front and returns the first row whose key columns all equal the record's, or -1.
// With no key columns the test holds for any row, so the key must name at least one.
qsizetype indexOfRow(const QJsonArray &rows, const QJsonObject &record, const QStringList &primaryKey)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        const bool same = std::all_of(primaryKey.cbegin(), primaryKey.cend(),
                                      [&](const QString &column) { return row.value(column) == record.value(column); });
        if (same)
            return i;
    }
    return -1;
}

} // namespace

// Returns whether the rows changed, which decides if a new view is emitted. An update for a row
// not held is appended like an insert.
bool applyChange(QJsonArray &rows, const PostgresChangePayload &change, const QStringList &primaryKey)
{
    // An insert committed while the first fetch ran comes with the fetched rows and then once more as
    // a change: it replaces the row with its key, as an update does, rather than doubling it.
    if (change.eventType == QLatin1String("INSERT") || change.eventType == QLatin1String("UPDATE")) {
        const qsizetype index = indexOfRow(rows, change.newRecord, primaryKey);
        if (index < 0)
            rows.append(change.newRecord);
        else
            rows.replace(index, change.newRecord);
        return true;
    }
    if (change.eventType == QLatin1String("DELETE")) {
        // The deleted row is looked up by the old record, so that record has to carry the key
        // columns.
        const qsizetype index = indexOfRow(rows, change.oldRecord, primaryKey);
        // A row that was not held, such as one already deleted, changes nothing.
        if (index < 0)
            return false;
        rows.removeAt(index);
        return true;
    }
    return false;
}

// Numbers compare by value and strings by their characters, so 9 comes before 10 but "10" before
// "9". Any other pair, such as two booleans, counts as equal.
int compareValues(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble()) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isString() && b.isString())
        return a.toString().compare(b.toString());
    return 0;
}

// Sorts the caller's rows in place but cuts only the returned copy, so rows past the limit stay
// held and can move up later. With limit 2, rows 3, 1, 2 are kept as 1, 2, 3 and shown as 1, 2;
// once 1 is deleted the view is 2, 3.
QJsonArray view(QJsonArray &rows, const std::optional<Order> &order, const std::optional<int> &limit)
{
    if (order) {
        QList<QJsonValue> sorted(rows.begin(), rows.end());
        // The stable sort keeps rows with equal values in their earlier order, so they do not swap
        // places from one view to the next.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QJsonValue &a, const QJsonValue &b) {
            const int c = compareValues(a.toObject().value(order->column), b.toObject().value(order->column));
            return order->ascending ? c < 0 : c > 0;
        });
        rows = QJsonArray();
        for (const QJsonValue &row : sorted)
            rows.append(row);
    }
    if (!limit || *limit >= rows.size())
        return rows;
    QJsonArray first;
    for (int i = 0; i < *limit; ++i)
        first.append(rows.at(i));
    return first;
}

} // namespace stream

StreamBuilder::StreamBuilder(QPointer<Client> client, QString schema, QString table, QStringList primaryKey)
    : m_client(std::move(client))
{
    m_state.schema = std::move(schema);
    m_state.table = std::move(table);
    m_state.primaryKey = std::move(primaryKey);
}

// Works on a copy and leaves this builder as it was, so one builder can start several variants.
// There is room for one filter: eq followed by gt keeps only gt.
StreamBuilder StreamBuilder::withFilter(const QString &column, const QString &op, const QVariant &value) const
{
    StreamBuilder next = *this;
    next.m_state.filter = stream::Filter{column, op, value};
    return next;
}

StreamBuilder StreamBuilder::eq(const QString &column, const QVariant &value) const
{
    return withFilter(column, QStringLiteral("eq"), value);
}

StreamBuilder StreamBuilder::neq(const QString &column, const QVariant &value) const
{
    return withFilter(column, QStringLiteral("neq"), value);
}

StreamBuilder StreamBuilder::lt(const QString &column, const QVariant &value) const
{
    return withFilter(column, QStringLiteral("lt"), value);
}

StreamBuilder StreamBuilder::lte(const QString &column, const QVariant &value) const
{
    return withFilter(column, QStringLiteral("lte"), value);
}

StreamBuilder StreamBuilder::gt(const QString &column, const QVariant &value) const
{
    return withFilter(column, QStringLiteral("gt"), value);
}

StreamBuilder StreamBuilder::gte(const QString &column, const QVariant &value) const
{
    return withFilter(column, QStringLiteral("gte"), value);
}

StreamBuilder StreamBuilder::inFilter(const QString &column, const QVariantList &values) const
{
    // Written out here, so that a list the backend cannot read is refused where it is given, not once the stream runs.
    static_cast<void>(postgrest::inList(values));
    return withFilter(column, QStringLiteral("in"), values);
}

// As with filters, a second call replaces the first order instead of adding a further column.
StreamBuilder StreamBuilder::order(const QString &column, bool ascending) const
{
    StreamBuilder next = *this;
    next.m_state.order = stream::Order{column, ascending};
    return next;
}

StreamBuilder StreamBuilder::limit(int count) const
{
    StreamBuilder next = *this;
    next.m_state.limit = count;
    return next;
}

// The stream belongs to the parent; without one, the caller has to delete it.
TableStream *StreamBuilder::listen(QObject *parent) const
{
    auto *tableStream = new TableStream(m_client, m_state, parent);
    tableStream->start();
    return tableStream;
}

TableStream::TableStream(QPointer<Client> client, StreamBuilder::State state, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_state(std::move(state))
{
}

// Leaves the channel without emitting closed.
TableStream::~TableStream()
{
    cancel();
}

void TableStream::start()
{
    if (!m_client) {
        // Deferred to the event loop, because the caller can connect to error and closed only
        // after listen has returned.
        QTimer::singleShot(0, this, [this] { closeWithError(QStringLiteral("The backend client no longer exists")); });
        return;
    }
    RealtimeClient &realtime = m_client->realtime();
    m_channel = realtime.channel(realtime.uniqueName(m_state.schema + QLatin1Char(':') + m_state.table));
    PostgresChangesFilter binding;
    binding.schema = m_state.schema;
    binding.table = m_state.table;
    if (m_state.filter)
        binding.filter = stream::realtimeFilter(*m_state.filter);
    // Both handlers are attached before subscribe, so nothing it sets off goes unheard. The join
    // and the first fetch then run side by side.
    m_channel->onPostgresChanges(binding, this, [this](const PostgresChangePayload &change) { onChange(change); });
    connect(m_channel, &RealtimeChannel::statusChanged, this,
            [this](ChannelStatus status, const QString &message) { onStatus(status, message); });
    m_channel->subscribe();
    fetch();
}

// Runs once at the start and again after each later join. Exceptions are caught here and kept as
// text, so a failure is weighed only after the checks for a closed or superseded stream, and an
// outdated fetch fails silently.
QCoro::Task<> TableStream::fetch()
{
    if (!m_client || m_closed)
        co_return;
    // Only the newest fetch may write the rows. If a reconnect starts fetch 2 while fetch 1 is
    // waiting, fetch 1 finds 1 != 2 when it resumes and drops its result, whichever answers first.
    const quint64 generation = ++m_fetchGeneration;
    const bool initial = generation == 1;
    QueryBuilder query = m_client->from(m_state.table).select();
    if (const auto &filter = m_state.filter) {
        query = filter->op == QLatin1String("in") ? query.inFilter(filter->column, filter->value.toList())
                                                  : query.filter(filter->column, filter->op, filter->value);
    }
    // The chosen column sorts first; the key columns added below for an unlimited read break its
    // ties, which gives the pages a fixed order to be cut from.
    if (m_state.order)
        query = query.order(m_state.order->column, {.ascending = m_state.order->ascending});
    // Without a limit the stream holds every row, read page after page past a hosted project's cap.
    if (m_state.limit)
        query = query.limit(*m_state.limit);
    else
        for (const QString &column : m_state.primaryKey)
            query = query.order(column, {.ascending = true});

    // The stream may be deleted while the query is awaited, so this guard is tested before any
    // member is touched again.
    QPointer<TableStream> self(this);
    QString failure;
    QJsonArray rows;
    try {
        if (m_state.limit)
            rows = (co_await query.execute()).rows();
        else
            rows = co_await readEveryPage(query);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || m_closed || generation != m_fetchGeneration)
        co_return; // cancelled, or a newer fetch supersedes this one
    if (!failure.isEmpty()) {
        // Without its first rows the stream has nothing to show and ends; after a failed later
        // fetch it keeps the rows it has and stays open.
        if (initial)
            closeWithError(failure);
        else
            Q_EMIT error(failure);
        co_return;
    }
    // Replaces everything, so rows deleted while the connection was down disappear too.
    m_rows = rows;
    emitView();
}

void TableStream::onStatus(ChannelStatus status, const QString &message)
{
    if (m_closed)
        return;
    switch (status) {
    case ChannelStatus::subscribed:
        // The first join races with the initial fetch; every later one follows a reconnect, when
        // changes may have been missed.
        if (m_subscribedOnce)
            fetch();
        m_subscribedOnce = true;
        break;
    case ChannelStatus::channelError:
    case ChannelStatus::timedOut:
        // Reported only: the stream stays open, and a later join fetches again.
        Q_EMIT error(message.isEmpty() ? toString(status) : message);
        break;
    case ChannelStatus::closed:
        // Set before the channel is removed, so a status arriving during the removal is ignored
        // and closed is emitted once.
        m_closed = true;
        if (m_client && m_channel)
            m_client->realtime().removeChannel(m_channel);
        Q_EMIT closed();
        break;
    case ChannelStatus::idle:
    case ChannelStatus::joining:
        break;
    }
}

void TableStream::onChange(const PostgresChangePayload &change)
{
    if (!m_closed && stream::applyChange(m_rows, change, m_state.primaryKey))
        emitView();
}

void TableStream::emitView()
{
    m_emitted = stream::view(m_rows, m_state.order, m_state.limit);
    Q_EMIT data(m_emitted);
}

// Ends the stream quietly and may be called repeatedly. The channel is null if start found no
// client.
void TableStream::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_client && m_channel)
        m_client->realtime().removeChannel(m_channel);
}

// The order matters to listeners: the error comes first, then the channel is let go, and closed is
// the last signal.
void TableStream::closeWithError(const QString &message)
{
    if (m_closed)
        return;
    Q_EMIT error(message);
    cancel();
    Q_EMIT closed();
}

} // namespace supabase
