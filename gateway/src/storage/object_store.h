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
// Commits the transaction; when the commit fails, the new files go and a StorageFailure is thrown.
QCoro::Task<> commitObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written);
// Rolls the transaction back and takes the new files with it.
QCoro::Task<> abandonObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written);

// For an object just committed: a photo in a bucket of records' files gets its preview afterwards, made on the
// preview queue and written beside it while the photo is still the version stored; the attachments rows that name
// the photo then name the preview. Nothing waits for it: until then, or when the picture gets none, a row's
// `thumbnail_path` is empty.
void previewLater(GatewayContext &context, const ObjectWrite &write, const WrittenObject &written, QByteArray bytes);

// writeObject, commitObject and previewLater in one: whatever the transaction wrote before is committed with the
// object or undone with it. Returns the object's id.
QCoro::Task<QString> storeObject(GatewayContext &context, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes);

} // namespace korvan::gateway::storage
