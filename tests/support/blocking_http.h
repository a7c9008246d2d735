#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>

namespace korvan::testing {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply
{
    int status = 0; // 0: no answer within the wait
    Headers headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    [[nodiscard]] QJsonObject object() const { return json().object(); }
};

// Blocking HTTP for tests and their set-up: runs its own event loop until the answer arrives or the wait
// passes. Redirects are handed back, not followed.
Reply send(const QByteArray &method, const QString &url, const Headers &headers = {}, const QByteArray &body = {},
           std::chrono::milliseconds wait = std::chrono::seconds(30));

} // namespace korvan::testing
