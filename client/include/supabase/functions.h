#pragma once

#include "supabase/http.h"

#include <QByteArray>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <variant>

namespace supabase {

class Client;

// No body, a JSON value (a string is sent as text/plain, as the official SDK does), or raw bytes.
using FunctionBody = std::variant<std::monostate, QJsonValue, QByteArray>;

struct InvokeOptions
{
    FunctionBody body;
    HeaderList headers; // added to (and overriding) the defaults
    QByteArray method = "POST";
};

struct FunctionResponse
{
    int status = 0;
    QJsonValue data; // JSON for application/json (an empty body gives ""), text for text types, null for bytes
    QByteArray body; // the raw answer
    QByteArray contentType;
    bool operator==(const FunctionResponse &) const = default;
};

namespace functions {

[[nodiscard]] HttpRequest buildRequest(const QUrl &functionsBase, const QString &name, const InvokeOptions &options,
                                       const HeaderList &commonHeaders);
// A 2xx answer becomes the response; anything else (or the relay-error header) throws FunctionException.
[[nodiscard]] FunctionResponse parseResponse(const HttpResponse &response);

} // namespace functions

class FunctionsClient final
{
public:
    explicit FunctionsClient(QPointer<Client> client);

    [[nodiscard]] QCoro::Task<FunctionResponse> invoke(const QString &name, const InvokeOptions &options = {}) const;

private:
    QPointer<Client> m_client;
};

} // namespace supabase
