#pragma once

#include "supabase/auth.h"
#include "supabase/exceptions.h"
#include "supabase/functions.h"
#include "supabase/http.h"
#include "supabase/query_builder.h"
#include "supabase/realtime.h"
#include "supabase/storage.h"
#include "supabase/stream.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

namespace supabase {

struct ClientOptions
{
    QString sessionStoragePath; // file for the persisted session (mode 0600); empty = memory only
    bool autoRefreshToken = true;
    std::chrono::milliseconds requestTimeout{30000}; // longest silence of a server before a request fails
    QString schema = QStringLiteral("public");
    QByteArray clientInfo = "korvan-backend-client/1.0";
    RealtimeOptions realtime;
};

// The backend client: one per backend project and process.
class Client final : public QObject
{
    Q_OBJECT
public:
    Client(QUrl url, QString publishableKey, ClientOptions options = {}, QObject *parent = nullptr);
    ~Client() override;

    // Restores the stored session (emits auth().authStateChanged(initialSession, ...)).
    [[nodiscard]] QCoro::Task<> initialize();

    [[nodiscard]] QueryBuilder from(const QString &table);
    // A remote procedure; the builder accepts filters and modifiers for set-returning functions.
    [[nodiscard]] QueryBuilder rpc(const QString &function, const QJsonObject &params = {});

    [[nodiscard]] AuthClient &auth() { return *m_auth; }
    [[nodiscard]] StorageClient storage();
    [[nodiscard]] FunctionsClient functions();
    [[nodiscard]] RealtimeClient &realtime() { return *m_realtime; }

    [[nodiscard]] RealtimeChannel *channel(const QString &name, const ChannelConfig &config = {});
    QCoro::Task<> removeChannel(RealtimeChannel *channel);

    // Facts the builders need.
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const QString &publishableKey() const { return m_key; }
    [[nodiscard]] const ClientOptions &options() const { return m_options; }
    [[nodiscard]] QUrl serviceUrl(const QString &service) const; // <url>/<service>/v1
    // apikey, Authorization (session token, else the key), X-Client-Info.
    [[nodiscard]] HeaderList commonHeaders() const;
    [[nodiscard]] QString bearerToken() const;
    [[nodiscard]] HttpTransport &transport() { return *m_transport; }

private:
    QUrl m_url;
    QString m_key;
    ClientOptions m_options;
    HttpTransport *m_transport = nullptr;
    AuthClient *m_auth = nullptr;
    RealtimeClient *m_realtime = nullptr;
};

} // namespace supabase
