#pragma once

#include "common/gateway_config.h"
#include "db/transaction.h"
#include "storage/object_files.h"
#include "storage/object_sql.h"

#include <QCoroTask>

namespace korvan::gateway::storage {

// Stages the bytes, records the row and puts the file in place inside the open transaction, then commits;
// returns the object's id. Whatever the transaction wrote before is committed with the object or undone
// with it: on failure everything is rolled back and a StorageFailure thrown. The bucket's size and type
// limits apply to every writer, the storage API's and the server functions' alike.
QCoro::Task<QString> storeObject(const GatewayConfig &config, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes);

} // namespace korvan::gateway::storage
