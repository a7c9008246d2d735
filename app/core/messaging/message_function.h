#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace supabase {
class Client;
}

namespace korvan {

// How one call of a messaging function ended, before a service puts it in its own words.
struct FunctionOutcome
{
    enum class Kind { answered, refused, unreachable };
    Kind kind = Kind::unreachable;
    int status = 0;
    // The reply (or, when refused, its details) when it is a JSON object or a text holding one.
    std::optional<QJsonObject> data;
    QString reasonPhrase;
    QString details; // the refusal's details as sent, for the log
    QString failure; // why the function could not be reached
};

// A map is taken as it is, a text when it decodes to a JSON object; anything else is no data.
[[nodiscard]] std::optional<QJsonObject> replyData(const QJsonValue &reply);

// A request body whose keys go out in the order given, as the functions document them.
using OrderedBody = QList<std::pair<QString, QJsonValue>>;
[[nodiscard]] QByteArray orderedJson(const OrderedBody &body);

// Never throws: every way the call can end is one of the outcome's kinds.
[[nodiscard]] QCoro::Task<FunctionOutcome> callMessageFunction(std::shared_ptr<supabase::Client> client, QString name,
                                                               OrderedBody body);

} // namespace korvan
