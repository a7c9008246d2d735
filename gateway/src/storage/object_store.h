#pragma once

#include "common/gateway_config.h"
#include "db/transaction.h"
#include "storage/object_files.h"
#include "storage/object_sql.h"

#include <QCoroTask>

namespace korvan::gateway::storage {

// An object written inside a transaction that is still open: its id, and the files placed for it (its own and,
// for a photo, its preview's) that are new, which a transaction that does not commit must take back.
struct WrittenObject
{
    QString id;
    QStringList newFiles;
};

// Stages the bytes, records the row and puts the file in place inside the open transaction, and beside a photo in
// an attachments bucket its preview likewise; the caller then commits or abandons. The bucket's size and type
// limits apply to every writer, the storage API's and the server functions' alike. On failure everything is rolled
// back and a StorageFailure thrown.
QCoro::Task<WrittenObject> writeObject(const GatewayConfig &config, const ObjectFiles &files, Transaction &transaction,
                                       const ObjectWrite &write, const QByteArray &bytes);
// Commits the transaction; when the commit fails, the new files go and a StorageFailure is thrown.
QCoro::Task<> commitObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written);
// Rolls the transaction back and takes the new files with it.
QCoro::Task<> abandonObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written);

// writeObject and commitObject in one: whatever the transaction wrote before is committed with the object or
// undone with it. Returns the object's id.
QCoro::Task<QString> storeObject(const GatewayConfig &config, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes);

} // namespace korvan::gateway::storage
