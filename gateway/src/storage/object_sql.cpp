/*
 * Builds the SQL statements for the storage tables and turns results back into rows, errors and
 * JSON; nothing here runs a statement. Values travel as positional parameters, and lists of names
 * as one JSON array made by jsonArrayOf(). selectBucket() with bucketFrom(), and selectObject()
 * with objectFrom(), are pairs: the second reads columns by position, so the two must change
 * together. storageErrorFrom() maps the SQLSTATE of a failed statement to a StorageError.
 */
#include "storage/object_sql.h"

#include "previews/photo_preview.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace korvan::gateway::storage {

namespace {

// Times as the hosted service's JSON carries them: UTC, milliseconds, trailing Z.
QByteArray isoTime(const QByteArray &column)
{
    // The column is spliced in as SQL text, so it must come from code and not from a request. A
    // null time stays null.
    return "to_char(" + column + " at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
}

QByteArray objectJson(const QByteArray &alias)
{
    const QByteArray a = alias + '.';
    return "json_build_object('name', " + a + "name, 'bucket_id', " + a + "bucket_id, 'owner', " + a +
           "owner, "
           "'owner_id', " +
           a + "owner_id, 'id', " + a + "id, 'version', " + a +
           "version, "
           "'created_at', " +
           isoTime(a + "created_at") + ", 'updated_at', " + isoTime(a + "updated_at") +
           ", "
           "'last_accessed_at', " +
           isoTime(a + "last_accessed_at") + ", 'metadata', " + a +
           "metadata, "
           "'user_metadata', " +
           a + "user_metadata)";
}

QJsonObject jsonObject(const std::optional<QByteArray> &text)
{
    return text ? QJsonDocument::fromJson(*text).object() : QJsonObject();
}

QByteArray sortExpression(const ListQuery &query)
{
    const QByteArray direction = query.ascending ? " asc" : " desc";
    // The "C" collation sorts by bytes, whatever the database's locale. The name also breaks ties
    // between equal times, so that pages cut by limit and offset keep a steady order.
    const QByteArray byName = "name collate \"C\"" + direction;
    switch (query.column) {
    case ListSortColumn::UpdatedAt:
        return "updated_at" + direction + " nulls last, " + byName;
    case ListSortColumn::CreatedAt:
        return "created_at" + direction + " nulls last, " + byName;
    case ListSortColumn::LastAccessedAt:
        return "last_accessed_at" + direction + " nulls last, " + byName;
    case ListSortColumn::Name:
        break;
    }
    return byName;
}

QString likePattern(const QString &literalPrefix)
{
    QString escaped = literalPrefix;
    // The backslash goes first, or the ones added for % and _ would be doubled. The prefix a_b
    // becomes a\_b%, where the underscore matches only itself.
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return escaped + u'%';
}

std::optional<QByteArray> nullableText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8());
}

} // namespace

PgStatement selectBucket(const QString &bucket)
{
    return {"select id, public, file_size_limit, coalesce(array_to_json(allowed_mime_types)::text, '[]') "
            "from storage.buckets where id = $1",
            {bucket.toUtf8()}};
}

std::optional<BucketRow> bucketFrom(const PgResult &result)
{
    if (result.rowCount() == 0)
        return std::nullopt;
    BucketRow bucket;
    bucket.id = QString::fromUtf8(result.value(0, 0));
    bucket.isPublic = result.value(0, 1) == "t";
    if (const auto limit = result.nullableValue(0, 2))
        bucket.fileSizeLimit = limit->toLongLong();
    for (const QJsonValue &type : QJsonDocument::fromJson(result.value(0, 3)).array())
        bucket.allowedMimeTypes.append(type.toString());
    return bucket;
}

PgStatement selectObject(const QString &bucket, const QString &name)
{
    return {"select o.id, o.bucket_id, o.name, o.version, o.metadata::text, o.user_metadata::text, " +
                isoTime("o.created_at") + ", " + isoTime("o.updated_at") + ", " + isoTime("o.last_accessed_at") +
                " from storage.objects o where o.bucket_id = $1 and o.name = $2",
            {bucket.toUtf8(), name.toUtf8()}};
}

std::optional<ObjectRow> objectFrom(const PgResult &result)
{
    if (result.rowCount() == 0)
        return std::nullopt;
    const auto text = [&](int column) { return QString::fromUtf8(result.value(0, column)); };
    return ObjectRow{text(0),
                     text(1),
                     text(2),
                     text(3),
                     jsonObject(result.nullableValue(0, 4)),
                     jsonObject(result.nullableValue(0, 5)),
                     text(6),
                     text(7),
                     text(8)};
}

PgStatement insertObject(const ObjectWrite &write)
{
    QByteArray sql =
        "insert into storage.objects as o (bucket_id, name, owner, owner_id, metadata, user_metadata, version) "
        "values ($1, $2, $3::uuid, $4, $5::jsonb, $6::jsonb, gen_random_uuid()::text)";
    // Without this clause a taken bucket and name raise a unique violation, which
    // storageErrorFrom() reports as a duplicate. With it the existing row keeps its id and
    // created_at but gets the new version.
    if (write.upsert)
        sql += " on conflict (bucket_id, name) do update set owner = excluded.owner, owner_id = excluded.owner_id, "
               "metadata = excluded.metadata, user_metadata = excluded.user_metadata, version = excluded.version, "
               "updated_at = now(), last_accessed_at = now()";
    // xmax is 0 on a freshly inserted row but not on one the conflict clause updated, so the
    // inserted column tells the two apart.
    sql += " returning o.id, (o.xmax = 0) as inserted, o.version";
    // owner is cast to uuid while owner_id takes the text as it is: an id such as service-1 goes
    // to owner_id alone, with null for owner, instead of failing the statement.
    const bool ownerIsUuid = !QUuid::fromString(write.ownerId).isNull();
    return {sql,
            {write.bucket.toUtf8(), write.name.toUtf8(), ownerIsUuid ? nullableText(write.ownerId) : std::nullopt,
             nullableText(write.ownerId), QJsonDocument(write.metadata).toJson(QJsonDocument::Compact),
             write.userMetadata
                 ? std::optional<QByteArray>(QJsonDocument(*write.userMetadata).toJson(QJsonDocument::Compact))
                 : std::nullopt}};
}

// Gives a row only while the object still has this version, and then keeps it locked until the
// transaction ends. An upsert in between writes a new version, so no row comes back.
PgStatement lockObjectVersion(const QString &bucket, const QString &name, const QString &version)
{
    return {"select 1 from storage.objects where bucket_id = $1 and name = $2 and version = $3 for update",
            {bucket.toUtf8(), name.toUtf8(), version.toUtf8()}};
}

PgStatement deleteObject(const QString &bucket, const QString &name)
{
    return {"delete from storage.objects where bucket_id = $1 and name = $2 returning id",
            {bucket.toUtf8(), name.toUtf8()}};
}

// Deletes and reports in one statement: a single row holding the deleted objects, their ids and
// their names as JSON arrays. Names without a row are passed over; when none match, json_agg gives
// null and coalesce turns it into an empty array.
PgStatement deleteObjects(const QString &bucket, const QStringList &names)
{
    return {"with o as (delete from storage.objects where bucket_id = $1 "
            "and name in (select jsonb_array_elements_text($2::jsonb)) returning *) "
            "select coalesce(json_agg(" +
                objectJson("o") +
                "), '[]')::text, coalesce(json_agg(o.id), '[]')::text, coalesce(json_agg(o.name), '[]')::text from o",
            {bucket.toUtf8(), jsonArrayOf(names)}};
}

PgStatement deletePreviewsOf(const QString &bucket, const QStringList &photoNames)
{
    return {"delete from storage.objects where bucket_id = $1 "
            "and name in (select n || $3 from jsonb_array_elements_text($2::jsonb) n) returning id",
            {bucket.toUtf8(), jsonArrayOf(photoNames), previews::kPreviewSuffix.toString().toUtf8()}};
}

// Each recursive step of companies fetches the smallest company above the last; when none is left
// the subquery yields null, which ends the recursion and is filtered out below. leftOut must hold
// UUIDs: those photos are not returned, but the ones still owed count against their company
// through held. With two photos of A queued and none of B, A's oldest debt ranks 1 + 2 = 3 and B's
// first two rank 1 and 2, so B goes first twice. At equal rank the older debt wins.
PgStatement selectOwedPreviews(const QStringList &leftOut, int limit)
{
    // The companies owed a preview are found one after another down the index of the debts by company, and of each
    // only its oldest few are read: a long backlog of one company costs a round no more than a short one. A photo's
    // turn counts those of its company already in the queue.
    return {
        "with recursive queued as ("
        "  select jsonb_array_elements_text($1::jsonb)::uuid as object_id"
        "), held as ("
        "  select w.company, count(*) as photos from storage.previews_owed w join queued q using (object_id) "
        "   group by w.company"
        "), companies as ("
        "  (select w.company from storage.previews_owed w order by w.company limit 1)"
        "  union all"
        "  select (select w.company from storage.previews_owed w where w.company > c.company "
        "           order by w.company limit 1)"
        "    from companies c where c.company is not null"
        ") "
        "select t.id, t.bucket_id, t.name, t.version, t.owner_id, t.cache_control, c.company "
        "  from companies c cross join lateral ("
        "    select o.id, o.bucket_id, o.name, o.version, o.owner_id, o.metadata->>'cacheControl' as cache_control, "
        "           w.owed_since, row_number() over (order by w.owed_since, w.object_id) as turn "
        "      from storage.previews_owed w join storage.objects o on o.id = w.object_id "
        "     where w.company = c.company and w.object_id not in (select object_id from queued) "
        "     order by w.owed_since, w.object_id limit $2"
        "  ) t "
        " where c.company is not null "
        " order by t.turn + coalesce((select h.photos from held h where h.company = c.company), 0), t.owed_since "
        " limit $2",
        {jsonArrayOf(leftOut), QByteArray::number(limit)}};
}

PgStatement settleOwedPreview(const QString &photoId)
{
    return {"delete from storage.previews_owed where object_id = $1", {photoId.toUtf8()}};
}

PgStatement selectVisibleNames(const QString &bucket, const QStringList &names)
{
    return {"select name from storage.objects where bucket_id = $1 "
            "and name in (select jsonb_array_elements_text($2::jsonb))",
            {bucket.toUtf8(), jsonArrayOf(names)}};
}

// The id stays, and ObjectFiles derives its path from the id alone, so a move needs no change on
// disk. A taken target name raises a unique violation.
PgStatement moveObject(const QString &bucket, const QString &name, const QString &toBucket, const QString &toName)
{
    return {"update storage.objects set bucket_id = $3, name = $4, updated_at = now() "
            "where bucket_id = $1 and name = $2 returning id",
            {bucket.toUtf8(), name.toUtf8(), toBucket.toUtf8(), toName.toUtf8()}};
}

PgStatement listObjects(const ListQuery &query)
{
    const QString folder = query.prefix.isEmpty() ? QString() : query.prefix + u'/';
    // The 1-based position of the path segment to list: an empty prefix gives 1, and a/b gives 1 +
    // 2 = 3. There a/b/c.txt is listed as the object c.txt, while a/b/d/e.txt lies deeper and
    // shows up as the folder d.
    const qsizetype level = query.prefix.isEmpty() ? 1 : query.prefix.count(u'/') + 2;
    const QByteArray order = sortExpression(query);
    // The first branch yields one row per folder, with null id and times, and the second the
    // objects at this level. Under a sort by time, nulls last puts folders behind dated objects in
    // either direction. The order is applied twice: inside to cut the page, and in json_agg to fix
    // the sequence of the array.
    const QByteArray sql =
        "select coalesce(json_agg(json_build_object('name', i.name, 'id', i.id, "
        "'updated_at', " +
        isoTime("i.updated_at") + ", 'created_at', " + isoTime("i.created_at") +
        ", "
        "'last_accessed_at', " +
        isoTime("i.last_accessed_at") + ", 'metadata', i.metadata) order by " + order +
        "), '[]')::text "
        "from (select * from ("
        "  select distinct on (o.path_tokens[$3]) o.path_tokens[$3] as name, null::uuid as id, "
        "         null::timestamptz as updated_at, null::timestamptz as created_at, "
        "         null::timestamptz as last_accessed_at, null::jsonb as metadata "
        "    from storage.objects o where o.bucket_id = $1 and o.level > $3 and o.name ilike $2 escape '\\' "
        "  union all "
        "  select o.path_tokens[$3], o.id, o.updated_at, o.created_at, o.last_accessed_at, o.metadata "
        "    from storage.objects o where o.bucket_id = $1 and o.level = $3 and o.name ilike $2 escape '\\' "
        ") items order by " +
        order + " limit $4 offset $5) i";
    return {sql,
            {query.bucket.toUtf8(), likePattern(folder + query.search).toUtf8(), QByteArray::number(level),
             QByteArray::number(query.limit), QByteArray::number(query.offset)}};
}

QByteArray jsonArrayOf(const QStringList &names)
{
    // One parameter carries any number of names, commas and quotes included, while the SQL text
    // stays the same. An empty list gives [], which matches no row.
    return QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
}

StorageError storageErrorFrom(const PgError &error)
{
    // 42501 is insufficient privilege, 23505 a unique violation and 23503 a foreign key violation.
    // Class 22 covers bad data, such as 22P02 for text that is no valid uuid.
    if (error.sqlstate == "42501")
        return StorageError::accessDenied(QStringLiteral("new row violates row-level security policy"));
    if (error.sqlstate == "23505")
        return StorageError::duplicate();
    if (error.sqlstate == "23503")
        return StorageError::bucketNotFound();
    if (error.sqlstate.startsWith("22"))
        return StorageError::invalidRequest(QString::fromUtf8(error.message));
    return StorageError::unexpected(error.sqlstate + ' ' + error.message);
}

QJsonObject objectMetadata(const QByteArray &bytes, const QByteArray &mimeType, const QByteArray &cacheControl)
{
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    // The tag's double quotes are part of the stored value. Sizes go in as double, which is exact
    // up to 2^53 bytes. lastModified comes from the gateway's clock, whereas updated_at is set by
    // the database's.
    return {{"eTag", QString::fromLatin1('"' + md5 + '"')},
            {"size", double(bytes.size())},
            {"mimetype", QString::fromUtf8(mimeType)},
            {"cacheControl", QString::fromUtf8(cacheControl)},
            {"lastModified", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
            {"contentLength", double(bytes.size())},
            {"httpStatusCode", 200}};
}

} // namespace korvan::gateway::storage
