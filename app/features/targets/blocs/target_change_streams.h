#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace korvan {

class OperationsRepository;
class TargetsRepository;

// Connects an action to one change stream, with the receiver as its context; events carry nothing.
using ChangeStream = std::function<QMetaObject::Connection(QObject *receiver, std::function<void()> onChange)>;

// What every progress view follows: the operations' changes, then the targets'.
[[nodiscard]] std::vector<ChangeStream> targetProgressChangeStreams(std::shared_ptr<TargetsRepository> targets,
                                                                    std::shared_ptr<OperationsRepository> operations);

// Subscribes the receiver to each stream; the connections are the receiver's to cut.
[[nodiscard]] std::vector<QMetaObject::Connection>
subscribeAll(const std::vector<ChangeStream> &streams, QObject *receiver, const std::function<void()> &onChange);
void disconnectAll(std::vector<QMetaObject::Connection> &connections);

} // namespace korvan
