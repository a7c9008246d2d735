/*
 * Ties the backend's services together around one URL, key and transport. The constructor creates
 * the realtime and auth clients as children, while query, storage and function objects are made on
 * request and point back to this client. They take their URLs and headers from it, so a sign-in
 * shows up in the headers built after it.
 */
#include "supabase/client.h"

#include <utility>

namespace supabase {

Client::Client(QUrl url, QString publishableKey, ClientOptions options, QObject *parent)
    : QObject(parent),
      m_url(std::move(url)),
      m_key(std::move(publishableKey)),
      m_options(std::move(options)),
      m_transport(new HttpTransport(m_options.requestTimeout, this))
{
    // One trailing slash is cut because serviceUrl adds its own: a path of /base/ becomes /base,
    // and auth then gives /base/auth/v1. This must come before m_url is passed to the realtime
    // client.
    m_url.setPath(m_url.path().chopped(m_url.path().endsWith(QLatin1Char('/')) ? 1 : 0));
    m_realtime = new RealtimeClient(m_url, m_key, m_options.realtime, this);
    AuthOptions authOptions;
    authOptions.sessionStoragePath = m_options.sessionStoragePath;
    authOptions.autoRefreshToken = m_options.autoRefreshToken;
    m_auth = new AuthClient(this, authOptions);
}

Client::~Client() = default;

QCoro::Task<> Client::initialize()
{
    return m_auth->initialize();
}

QueryBuilder Client::from(const QString &table)
{
    return QueryBuilder(this, table);
}

QueryBuilder Client::rpc(const QString &function, const QJsonObject &params)
{
    return QueryBuilder(this, QStringLiteral("rpc/") + function).insert(params);
}

StorageClient Client::storage()
{
    return StorageClient(this);
}

FunctionsClient Client::functions()
{
    return FunctionsClient(this);
}

RealtimeChannel *Client::channel(const QString &name, const ChannelConfig &config)
{
    return m_realtime->channel(name, config);
}

QCoro::Task<> Client::removeChannel(RealtimeChannel *channel)
{
    return m_realtime->removeChannel(channel);
}

QUrl Client::serviceUrl(const QString &service) const
{
    QUrl url = m_url;
    url.setPath(url.path() + QLatin1Char('/') + service + QLatin1String("/v1"));
    return url;
}

// Looked up on each call, so headers must be built anew per request to carry a renewed token.
QString Client::bearerToken() const
{
    const auto session = m_auth->currentSession();
    return session ? session->accessToken : m_key;
}

HeaderList Client::commonHeaders() const
{
    return {
        {"apikey", m_key.toUtf8()},
        {"Authorization", "Bearer " + bearerToken().toUtf8()},
        {"X-Client-Info", m_options.clientInfo},
    };
}

} // namespace supabase
