#pragma once

#include "db/pg_result.h"
#include "storage/storage_error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvan::gateway::storage {

// The SQL the storage service runs. Every value is a bound parameter; the only text spliced in comes from
// the fixed choices below (sort column and direction).

struct BucketRow
{
    QString id;
    bool isPublic = false;
    std::optional<qint64> fileSizeLimit;
    QStringList allowedMimeTypes;

    bool operator==(const BucketRow &) const = default;
};

struct ObjectRow
{
    QString id;
    QString bucket;
    QString name;
    QString version;
    QJsonObject metadata;
    QJsonObject userMetadata;
    QString createdAt;
    QString updatedAt;
    QString lastAccessedAt;

    bool operator==(const ObjectRow &) const = default;
};

// What a write records about an object, with its owner taken from the caller's `sub`.
struct ObjectWrite
{
    QString bucket;
    QString name;
    QString ownerId; // empty for callers without a user
    QJsonObject metadata;
    std::optional<QJsonObject> userMetadata;
    bool upsert = false;
};

enum class ListSortColumn { Name, UpdatedAt, CreatedAt, LastAccessedAt };

struct ListQuery
{
    QString bucket;
    QString prefix; // a folder, without leading or trailing '/'
    QString search;
    qint64 limit = 100;
    qint64 offset = 0;
    ListSortColumn column = ListSortColumn::Name;
    bool ascending = true;
};

[[nodiscard]] PgStatement selectBucket(const QString &bucket);
[[nodiscard]] std::optional<BucketRow> bucketFrom(const PgResult &result);

[[nodiscard]] PgStatement selectObject(const QString &bucket, const QString &name);
[[nodiscard]] std::optional<ObjectRow> objectFrom(const PgResult &result);

// Returns (id, inserted, version): the row's id, whether it is new rather than an overwritten one, and the version
// this write gave it.
[[nodiscard]] PgStatement insertObject(const ObjectWrite &write);
// Locks the object's row until the transaction ends, when it still holds that version. Returns one row if so.
[[nodiscard]] PgStatement lockObjectVersion(const QString &bucket, const QString &name, const QString &version);
// Returns the id of the deleted object; none when it was not there.
[[nodiscard]] PgStatement deleteObject(const QString &bucket, const QString &name);
// Returns one row: the JSON array of the deleted objects, that of their ids and that of their names.
[[nodiscard]] PgStatement deleteObjects(const QString &bucket, const QStringList &names);
// A deleted photo's preview goes with it. Run after the photos' deletion, as a statement of its own: a preview
// stored while that deletion waited for the photo's row is seen only by a later statement. Returns their ids.
[[nodiscard]] PgStatement deletePreviewsOf(const QString &bucket, const QStringList &photoNames);

// The photos owed a preview, the companies in turn and each company's oldest first, with what their preview's
// object takes from them and their company: (id, bucket, name, version, owner id, cache settings, company). Leaves
// out those already in the queue, which count in their company's turns.
[[nodiscard]] PgStatement selectOwedPreviews(const QStringList &leftOut, int limit);
// The photo no longer waits for a preview.
[[nodiscard]] PgStatement settleOwedPreview(const QString &photoId);
[[nodiscard]] PgStatement selectVisibleNames(const QString &bucket, const QStringList &names);
[[nodiscard]] PgStatement moveObject(const QString &bucket, const QString &name, const QString &toBucket,
                                     const QString &toName);
// Returns one row: the JSON array of the listing.
[[nodiscard]] PgStatement listObjects(const ListQuery &query);

// The JSON text of a list of names, as the statements above take them.
[[nodiscard]] QByteArray jsonArrayOf(const QStringList &names);

// How a database failure reads to a storage client.
[[nodiscard]] StorageError storageErrorFrom(const PgError &error);

// The object's metadata as the hosted service records it.
[[nodiscard]] QJsonObject objectMetadata(const QByteArray &bytes, const QByteArray &mimeType,
                                         const QByteArray &cacheControl);

} // namespace korvan::gateway::storage
