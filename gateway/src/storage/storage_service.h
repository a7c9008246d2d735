#pragma once

#include "common/caller.h"
#include "gateway_context.h"
#include "http/http_server.h"
#include "storage/object_files.h"
#include "storage/object_sql.h"
#include "storage/storage_route.h"

#include <QCoroTask>

namespace korvan::gateway::storage {

// /storage/v1: objects in buckets, their bytes on disk and their rows in storage.objects. Every row is read
// and written under the caller's role and claims, so the policies on storage.objects decide who reaches
// what, as on the hosted platform; only public-bucket and signed-link downloads read past them.
class StorageService final
{
public:
    explicit StorageService(GatewayContext &context);

    QCoro::Task<HttpResponse> handle(HttpRequest request);

private:
    QCoro::Task<HttpResponse> dispatch(const HttpRequest &request, const StorageRoute &route);

    // Reads (storage_service.cpp)
    QCoro::Task<HttpResponse> download(const HttpRequest &request, const StorageRoute &route);
    QCoro::Task<ObjectRow> findObject(DbIdentity identity, const StorageRoute &route, bool publicBucketOnly);
    QCoro::Task<HttpResponse> sign(const HttpRequest &request, const StorageRoute &route);
    QCoro::Task<HttpResponse> signUpload(const HttpRequest &request, const StorageRoute &route);
    QCoro::Task<HttpResponse> signMany(const HttpRequest &request, const StorageRoute &route);
    QCoro::Task<HttpResponse> list(const HttpRequest &request, const StorageRoute &route);
    [[nodiscard]] HttpResponse objectResponse(const ObjectRow &row, const HttpRequest &request) const;

    // Writes (storage_writes.cpp)
    QCoro::Task<HttpResponse> upload(const HttpRequest &request, const StorageRoute &route);
    QCoro::Task<HttpResponse> uploadSigned(const HttpRequest &request, const StorageRoute &route);
    QCoro::Task<HttpResponse> storeUpload(const HttpRequest &request, const StorageRoute &route, DbIdentity identity,
                                          QString ownerId, bool upsert);
    QCoro::Task<HttpResponse> copy(const HttpRequest &request);
    QCoro::Task<HttpResponse> move(const HttpRequest &request);
    QCoro::Task<HttpResponse> remove(const HttpRequest &request, const StorageRoute &route);
    QCoro::Task<HttpResponse> removeMany(const HttpRequest &request, const StorageRoute &route);
    // One statement in a transaction of its own under the caller's role and claims; a read-only one is
    // rolled back.
    QCoro::Task<PgResult> runOne(const Caller &caller, PgStatement statement, bool readOnly);
    [[nodiscard]] Caller requireCaller(const HttpRequest &request) const;
    // A token whose session has ended is refused whatever the route, public reads included.
    QCoro::Task<> refuseEndedSession(const HttpRequest &request);

    GatewayContext &m_context;
    ObjectFiles m_files;
};

// Mounts the storage API on /storage/v1.
void installStorage(HttpServer &server, GatewayContext &context);

// Who reads and writes past the policies: public buckets and signed links, as the hosted service serves them.
[[nodiscard]] DbIdentity platformIdentity();

// The JSON object of a request body; throws StorageFailure when the body is not one.
[[nodiscard]] QJsonObject jsonBodyOf(const HttpRequest &request);

} // namespace korvan::gateway::storage
