#pragma once

#include "core/data/app_exception.h"
#include "core/data/every_page.h"
#include "core/data/record.h"
#include "core/data/repository_failure.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>
#include <supabase/stream.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

// The company a table's rows belong to, asked at every call: a second sign-in in the same run then
// never reads or writes the first company's rows. None (no company in the session) fails the call.
using CompanyIdSource = std::function<std::optional<QString>()>;

struct TableOptions
{
    QString table;
    // The select text of reads and of written rows handed back; embeds go here ("*, provider_locations(*)").
    QString select = QStringLiteral("*");
    // When set, reads, updates and removals are held to the company's rows, and inserts and upserts
    // are written into it whatever company the record names.
    CompanyIdSource companyId;
    // The columns that tell one row from another, never null: a list read page after page is ordered by them last,
    // and each page goes on after the last row read by them.
    QStringList key = {QStringLiteral("id")};
};

// The reads and writes of one table, in records. Every operation takes the Italian sentence its failure
// is logged under; the failure then leaves as AppException with the backend's text (see raiseFailure;
// an empty sentence lets the backend's own error through). Row-level security still decides what
// the signed-in user may reach: the company filter narrows, it does not guard.
// An answer may come after the repository is gone (whoever asked has closed): an operation takes a copy
// of the completion before it asks and reads its rows with that, never touching the repository again.
template<TableRecord Record>
class TableRepository final
{
public:
    // Shapes a query: filters, order, limit. Applied after the select and the company filter.
    using Query = std::function<supabase::QueryBuilder(supabase::QueryBuilder)>;
    using StreamQuery = std::function<supabase::StreamBuilder(supabase::StreamBuilder)>;
    // Completes every record read, with what its row lacks and only the program can give (the time of
    // reading, from a clock the tests can set).
    using Completion = std::function<void(Record &)>;

    TableRepository(std::shared_ptr<supabase::Client> client, TableOptions options, Completion complete = {})
        : m_client(std::move(client)), m_options(std::move(options)), m_complete(std::move(complete))
    {
    }

    // A shape without a limit of its own lists every row, however many answers that takes on a backend that
    // caps the rows of one.
    [[nodiscard]] QCoro::Task<std::vector<Record>> list(QString failure, Query shape = {}) const
    {
        try {
            const Completion complete = m_complete;
            const QJsonArray rows = co_await readRows(shaped(read(), shape), m_options.key);
            co_return records(rows, complete);
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // At most one row; more than one is a failure.
    [[nodiscard]] QCoro::Task<std::optional<Record>> maybeOne(QString failure, Query shape) const
    {
        try {
            const Completion complete = m_complete;
            const supabase::QueryResult result = co_await shaped(read(), shape).maybeSingle().execute();
            const std::optional<QJsonObject> row = result.row();
            co_return row ? std::optional(recordOf(*row, complete)) : std::nullopt;
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // Exactly that row; none is the backend's own failure, passed on as it is worded.
    [[nodiscard]] QCoro::Task<Record> oneById(QString id, QString failure) const
    {
        try {
            const Completion complete = m_complete;
            const supabase::QueryResult result = co_await read().eq(kId, id).single().execute();
            co_return recordOf(result.row().value_or(QJsonObject()), complete);
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    [[nodiscard]] QCoro::Task<std::optional<Record>> byId(QString id, QString failure) const
    {
        return maybeOne(std::move(failure), [id](supabase::QueryBuilder query) { return query.eq(kId, id); });
    }

    // The stored row as the backend hands it back (its id, defaults and trigger-filled columns).
    [[nodiscard]] QCoro::Task<Record> insert(Record record, QString failure) const
    {
        try {
            const QJsonObject row = intoCompany(writeRecord(record));
            const Completion complete = m_complete;
            const supabase::QueryResult result =
                co_await table().insert(row).select(m_options.select).single().execute();
            co_return recordOf(result.row().value_or(QJsonObject()), complete);
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    [[nodiscard]] QCoro::Task<Record> upsert(Record record, QString failure, supabase::UpsertOptions options = {}) const
    {
        try {
            const QJsonObject row = intoCompany(writeRecord(record));
            const Completion complete = m_complete;
            const supabase::QueryResult result =
                co_await table().upsert(row, options).select(m_options.select).single().execute();
            co_return recordOf(result.row().value_or(QJsonObject()), complete);
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // Several records in one request, answered in the backend's order. Each row is written into the
    // company; a key some rows lack is sent as the union's and takes its DEFAULT unless the options say null.
    [[nodiscard]] QCoro::Task<std::vector<Record>> upsertAll(std::vector<Record> records, QString failure,
                                                             supabase::UpsertOptions options = {}) const
    {
        try {
            QJsonArray rows;
            for (const Record &record : records)
                rows.append(intoCompany(writeRecord(record)));
            const Completion complete = m_complete;
            const supabase::QueryResult result =
                co_await table().upsert(rows, options).select(m_options.select).execute();
            co_return Self::records(result.data, complete);
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // Writes the values into the row with that id; no values, no request.
    [[nodiscard]] QCoro::Task<> update(QString id, QJsonObject values, QString failure) const
    {
        if (values.isEmpty())
            co_return;
        try {
            co_await scoped(table().update(values)).eq(kId, id).execute();
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // Writes every column of the record into its stored row (an update, never an insert: a row the
    // caller may not reach is not created anew) and hands back the row as stored.
    [[nodiscard]] QCoro::Task<Record> replace(Record record, QString failure) const
    {
        try {
            if (!record.id || record.id->isEmpty())
                throw AppException(QStringLiteral("Record senza id"));
            const QString id = *record.id;
            const QJsonObject values = writeRecord(record);
            const Completion complete = m_complete;
            const supabase::QueryResult result =
                co_await scoped(table().update(values)).eq(kId, id).select(m_options.select).single().execute();
            co_return recordOf(result.row().value_or(QJsonObject()), complete);
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // Sends only the columns that differ between the two, so a column another user changed meanwhile
    // is not written back with the old value.
    [[nodiscard]] QCoro::Task<> updateChanged(const Record &before, const Record &after, QString failure) const
    {
        return update(after.id.value_or(QString()), patchOf(before, after), std::move(failure));
    }

    [[nodiscard]] QCoro::Task<> remove(QString id, QString failure) const
    {
        try {
            co_await scoped(table().remove()).eq(kId, id).execute();
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // Removes the company's rows the shape's filters match; the shape must filter.
    [[nodiscard]] QCoro::Task<> removeWhere(Query shape, QString failure) const
    {
        try {
            co_await shape(scoped(table().remove())).execute();
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // A procedure that writes in one transaction and hands back records (one row or a list).
    [[nodiscard]] QCoro::Task<std::vector<Record>> rpc(QString function, QJsonObject params, QString failure) const
    {
        try {
            const Completion complete = m_complete;
            const supabase::QueryResult result = co_await m_client->rpc(function, params).execute();
            co_return records(result.data, complete);
        } catch (const std::exception &error) {
            raiseFailure(failure, error);
        }
    }

    // The table's rows kept current by the realtime stream, held to the company when scoped; the
    // stream is a child of parent and reports its own failures through its error signal.
    [[nodiscard]] supabase::TableStream *watch(QObject *parent, StreamQuery shape = {}) const
    {
        supabase::StreamBuilder stream = table().stream(QStringList{kId});
        if (m_options.companyId)
            stream = stream.eq(kCompanyId, currentCompanyId());
        return (shape ? shape(stream) : stream).listen(parent);
    }

    [[nodiscard]] QString currentCompanyId() const
    {
        const std::optional<QString> id = m_options.companyId();
        if (!id || id->isEmpty())
            throw AppException(QStringLiteral("Nessuna azienda nella sessione"));
        return *id;
    }

private:
    using Self = TableRepository<Record>;
    static inline const QString kId = QStringLiteral("id");
    static inline const QString kCompanyId = QStringLiteral("company_id");

    [[nodiscard]] supabase::QueryBuilder table() const { return m_client->from(m_options.table); }
    [[nodiscard]] supabase::QueryBuilder read() const { return scoped(table().select(m_options.select)); }

    [[nodiscard]] supabase::QueryBuilder scoped(supabase::QueryBuilder query) const
    {
        return m_options.companyId ? query.eq(kCompanyId, currentCompanyId()) : query;
    }

    [[nodiscard]] static supabase::QueryBuilder shaped(supabase::QueryBuilder query, const Query &shape)
    {
        return shape ? shape(std::move(query)) : query;
    }

    [[nodiscard]] QJsonObject intoCompany(QJsonObject row) const
    {
        if (m_options.companyId)
            row.insert(kCompanyId, currentCompanyId());
        return row;
    }

    [[nodiscard]] static Record recordOf(const QJsonObject &row, const Completion &complete)
    {
        Record record = readRecord<Record>(row);
        if (complete)
            complete(record);
        return record;
    }

    [[nodiscard]] static std::vector<Record> records(const QJsonValue &data, const Completion &complete)
    {
        std::vector<Record> list;
        if (data.isObject())
            list.push_back(recordOf(data.toObject(), complete));
        for (const QJsonValue row : data.toArray())
            list.push_back(recordOf(row.toObject(), complete));
        return list;
    }

    std::shared_ptr<supabase::Client> m_client;
    TableOptions m_options;
    Completion m_complete;
};

} // namespace korvan
