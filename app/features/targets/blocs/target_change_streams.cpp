/*
 * Turns the change signals of two repositories into plain functions that a holder can subscribe to
 * without knowing the repositories. A holder keeps the connections it gets back and later cuts
 * them all together.
 */
#include "features/targets/blocs/target_change_streams.h"

#include "features/operations/data/operations_repository.h"
#include "features/targets/data/targets_repository.h"

namespace korvan {

std::vector<ChangeStream> targetProgressChangeStreams(std::shared_ptr<TargetsRepository> targets,
                                                      std::shared_ptr<OperationsRepository> operations)
{
    // Each function shares ownership of its repository, which therefore lives as long as the
    // stream does. The order matters: the target detail cubit takes the last stream for the
    // targets'.
    return {[operations](QObject *receiver, std::function<void()> onChange) {
                return QObject::connect(operations.get(), &OperationsRepository::onOperationsChanged, receiver,
                                        std::move(onChange));
            },
            [targets](QObject *receiver, std::function<void()> onChange) {
                return QObject::connect(targets.get(), &TargetsRepository::onTargetsChanged, receiver,
                                        std::move(onChange));
            }};
}

std::vector<QMetaObject::Connection> subscribeAll(const std::vector<ChangeStream> &streams, QObject *receiver,
                                                  const std::function<void()> &onChange)
{
    std::vector<QMetaObject::Connection> connections;
    for (const ChangeStream &stream : streams)
        connections.push_back(stream(receiver, onChange));
    return connections;
}

void disconnectAll(std::vector<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    // Emptying the list makes a second call harmless, as when closing is followed by destruction.
    connections.clear();
}

} // namespace korvan
