/*
 * Makes one call to a named backend function and folds its reply, refusal or failure into a
 * FunctionOutcome. callMessageFunction sends the bytes orderedJson builds and passes both replies
 * and refusal details through replyData, so callers find decoded data in one place.
 */
#include "core/messaging/message_function.h"

#include <supabase/client.h>
#include <supabase/exceptions.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace korvan {

std::optional<QJsonObject> replyData(const QJsonValue &reply)
{
    if (reply.isObject())
        return reply.toObject();
    if (reply.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(reply.toString().toUtf8());
        if (document.isObject())
            return document.object();
    }
    return std::nullopt;
}

QByteArray orderedJson(const OrderedBody &body)
{
    // Built by hand because QJsonObject sorts its keys and would lose the given order.
    QByteArray json("{");
    for (const auto &[key, value] : body) {
        // A size above 1 means a pair already follows the brace; an empty body gives "{}".
        if (json.size() > 1)
            json.append(',');
        // A one-element array is the simplest way to have Qt escape a lone value.
        const QByteArray pair = QJsonDocument(QJsonArray{key, value}).toJson(QJsonDocument::Compact);
        // For key to and value x the array is ["to","x"], and inner drops its brackets. The key
        // alone, ["to"], is 6 bytes, so keyEnd is 4: the first 4 bytes are the quoted key, and the
        // comma at index 4 gives way to the colon.
        const QByteArray inner = pair.mid(1, pair.size() - 2);
        const qsizetype keyEnd = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).size() - 2;
        json.append(inner.left(keyEnd)).append(':').append(inner.mid(keyEnd + 1));
    }
    return json.append('}');
}

// The parameters are taken by value so that they live in the coroutine's frame while the call is
// suspended.
QCoro::Task<FunctionOutcome> callMessageFunction(std::shared_ptr<supabase::Client> client, QString name,
                                                 OrderedBody body)
{
    FunctionOutcome outcome;
    try {
        supabase::InvokeOptions options;
        options.body = orderedJson(body);
        options.headers.emplaceBack("Content-Type", "application/json");
        const supabase::FunctionResponse response = co_await client->functions().invoke(name, options);
        outcome.kind = FunctionOutcome::Kind::answered;
        outcome.status = response.status;
        outcome.data = replyData(response.data);
    } catch (const supabase::FunctionException &refusal) {
        // Handlers are tried in order, so this one stands before the general one to keep the
        // status and details.
        outcome.kind = FunctionOutcome::Kind::refused;
        outcome.status = refusal.status();
        outcome.data = replyData(refusal.details());
        outcome.reasonPhrase = refusal.reasonPhrase().trimmed();
        const QJsonValue details = refusal.details();
        outcome.details =
            details.isString()
                ? details.toString()
                : QString::fromUtf8(QJsonDocument::fromVariant(details.toVariant()).toJson(QJsonDocument::Compact));
    } catch (const std::exception &failure) {
        outcome.kind = FunctionOutcome::Kind::unreachable;
        outcome.failure = QString::fromUtf8(failure.what());
    }
    co_return outcome;
}

} // namespace korvan
