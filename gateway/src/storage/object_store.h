#pragma once

#include "common/gateway_config.h"
#include "db/transaction.h"
#include "gateway_context.h"
#include "storage/object_files.h"
#include "storage/object_sql.h"

#include <QCoroTask>

namespace korvan::gateway::storage {

// An object written inside a transaction that is still open: its id and version, and its file when new, which a
// transaction that does not commit must take back.
struct WrittenObject
{
    QString id;
    QString version;
    QStringList newFiles;
};

// Stages the bytes, records the row and puts the file in place inside the open transaction; the caller then
// commits or abandons. The bucket's size and type limits apply to every writer, the storage API's and the server
// functions' alike. On failure everything is rolled back and a StorageFailure thrown.
QCoro::Task<WrittenObject> writeObject(const GatewayConfig &config, const ObjectFiles &files, Transaction &transaction,
                                       const ObjectWrite &write, const QByteArray &bytes);
// Records the object's row and puts its file in place inside the open transaction, past the bucket's limits; a new
// object's file joins those to take back. The failure, if any.
QCoro::Task<std::optional<StorageError>> placeObject(const ObjectFiles &files, Transaction &transaction,
                                                     const ObjectWrite &write, const QByteArray &bytes,
                                                     WrittenObject &written);
// Commits the transaction; when the commit fails, the new files go and a StorageFailure is thrown.
QCoro::Task<> commitObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written);
// Rolls the transaction back and takes the new files with it.
QCoro::Task<> abandonObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written);

// writeObject, commitObject and makeOwedPreviews in one: whatever the transaction wrote before is committed with the
// object or undone with it. Returns the object's id.
QCoro::Task<QString> storeObject(GatewayContext &context, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes);

} // namespace korvan::gateway::storage
