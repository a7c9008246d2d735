/*
 * Posts one message as JSON to the configured service and sorts the answer into sent, not on
 * WhatsApp or failed. The coroutine is suspended while it waits, and HTTP and network failures
 * come back in the ApiDelivery rather than as exceptions.
 */
#include "functions/whatsapp_api.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>

namespace korvan::gateway::functions {

QCoro::Task<ApiDelivery> sendThroughApi(WhatsAppApi api, QString chatId, QString text, bool linkPreview)
{
    // Lives in the coroutine frame across the wait and owns the reply, which is freed with it.
    QNetworkAccessManager network;
    QNetworkRequest request(api.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + api.token);
    request.setTransferTimeout(10000);
    const QByteArray body = QJsonDocument(QJsonObject{{"chatId", chatId}, {"text", text}, {"linkPreview", linkPreview}})
                                .toJson(QJsonDocument::Compact);
    QNetworkReply *reply = network.post(request, body);
    co_await qCoro(reply).waitForFinished();
    // Without an HTTP answer the attribute is empty and reads as 0, which selects the unreachable
    // message below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    ApiDelivery delivery;
    // A missing "exists" is undefined, not false, so a 200 with an empty or non-JSON body still
    // counts as sent, with an empty message id.
    if (status >= 200 && status <= 299 && answer.value(QStringLiteral("exists")) != QJsonValue(false)) {
        delivery.kind = ApiDelivery::Kind::sent;
        delivery.messageId = answer.value(QStringLiteral("id")).toString();
    } else if (status == 404 || answer.value(QStringLiteral("exists")) == QJsonValue(false)) {
        delivery.kind = ApiDelivery::Kind::notOnWhatsApp;
        delivery.error = QStringLiteral("Il numero non risulta registrato su WhatsApp.");
    } else {
        // The kind keeps its default, failed.
        delivery.error = status == 0
                             ? QStringLiteral("Il servizio WhatsApp non è raggiungibile.")
                             : QStringLiteral("Il servizio WhatsApp ha rifiutato il messaggio (HTTP %1).").arg(status);
    }
    co_return delivery;
}

} // namespace korvan::gateway::functions
