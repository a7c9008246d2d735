#pragma once

#include "supabase/exceptions.h"
#include "supabase/http.h"

#include <QByteArray>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace supabase {

class Client;

struct FileOptions
{
    QString contentType;                           // empty: application/octet-stream
    QString cacheControl = QStringLiteral("3600"); // seconds, stored by the server as max-age=<n>
    bool upsert = false;
    bool operator==(const FileOptions &) const = default;
};

struct UploadResult
{
    QString path;     // path inside the bucket
    QString fullPath; // "<bucket>/<path>" (the server's Key)
    QString id;
    bool operator==(const UploadResult &) const = default;
};

struct SearchOptions
{
    int limit = 100;
    int offset = 0;
    QString sortColumn = QStringLiteral("name");
    QString sortOrder = QStringLiteral("asc");
    QString search;
    bool operator==(const SearchOptions &) const = default;
};

namespace storage {

// The multipart body of an upload the way the official SDK shapes it: fields cacheControl,
// (contentType,) then the file part with an empty field name.
struct Multipart
{
    QByteArray boundary;
    QByteArray body;
    [[nodiscard]] QByteArray contentType() const { return "multipart/form-data; boundary=" + boundary; }
};
[[nodiscard]] Multipart uploadBody(const QString &path, const QByteArray &data, const FileOptions &options,
                                   const QByteArray &boundary);

// Object paths go into URLs segment by segment (a '/' separates folders).
[[nodiscard]] QByteArray encodePath(const QString &path);

[[nodiscard]] StorageException errorFromResponse(const HttpResponse &response);

} // namespace storage

// Calls on one bucket. A value; obtained from StorageClient::from.
class StorageBucket final
{
public:
    StorageBucket(QPointer<Client> client, QString bucket);

    [[nodiscard]] const QString &bucket() const { return m_bucket; }

    [[nodiscard]] QCoro::Task<UploadResult> upload(const QString &path, const QByteArray &data,
                                                   const FileOptions &options = {}) const;
    [[nodiscard]] QCoro::Task<QByteArray> download(const QString &path) const;
    // Returns the rows of the objects that existed and were removed.
    [[nodiscard]] QCoro::Task<QJsonArray> remove(const QStringList &paths) const;
    // Absolute URL that reads the object without sign-in for expiresIn seconds.
    [[nodiscard]] QCoro::Task<QString> createSignedUrl(const QString &path, int expiresIn) const;
    [[nodiscard]] QString getPublicUrl(const QString &path) const;
    // One folder level; folders appear with a null id.
    [[nodiscard]] QCoro::Task<QJsonArray> list(const QString &prefix = {}, const SearchOptions &options = {}) const;
    [[nodiscard]] QCoro::Task<> move(const QString &fromPath, const QString &toPath) const;
    // Returns the new object's path inside the bucket.
    [[nodiscard]] QCoro::Task<QString> copy(const QString &fromPath, const QString &toPath) const;

private:
    [[nodiscard]] QCoro::Task<HttpResponse> send(QByteArray method, QString path, QByteArray body,
                                                 HeaderList extraHeaders) const;
    [[nodiscard]] QCoro::Task<QJsonValue> sendJson(QByteArray method, QString path, QJsonObject body) const;

    QPointer<Client> m_client;
    QString m_bucket;
};

class StorageClient final
{
public:
    explicit StorageClient(QPointer<Client> client);

    [[nodiscard]] StorageBucket from(const QString &bucket) const;

private:
    QPointer<Client> m_client;
};

} // namespace supabase
