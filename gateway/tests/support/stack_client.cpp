#include "stack_client.h"

#include "common/gateway_config.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUuid>

namespace korvan::gateway::testing {

namespace {

QString defaultStackDir()
{
    const QString fromEnv = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QDir repo(QStringLiteral(KORVAN_SOURCE_DIR));
    for (const QString &name : {QStringLiteral(".stack-test"), QStringLiteral(".stack")}) {
        if (QFileInfo::exists(repo.filePath(name + QStringLiteral("/stack.env"))))
            return repo.filePath(name);
    }
    return repo.filePath(QStringLiteral(".stack-test"));
}

} // namespace

QByteArray Reply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Reply send(const QByteArray &method, const QString &url, const Headers &headers, const QByteArray &body)
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A custom HEAD would make the manager wait for the body that Content-Length announces.
    QNetworkReply *reply = method == "HEAD" ? manager->head(request) : manager->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

std::optional<StackEnv> StackEnv::load()
{
    const QString dir = defaultStackDir();
    QHash<QString, QString> values = readEnvFile(QDir(dir).filePath(QStringLiteral("stack.env")));
    values.insert(readEnvFile(QDir(dir).filePath(QStringLiteral("secrets.env"))));
    if (values.value(QStringLiteral("SUPABASE_URL")).isEmpty())
        return std::nullopt;
    StackEnv env;
    env.dir = dir;
    env.url = values.value(QStringLiteral("SUPABASE_URL"));
    env.anonKey = values.value(QStringLiteral("SUPABASE_PUBLISHABLE_KEY")).toUtf8();
    env.serviceKey = values.value(QStringLiteral("SUPABASE_SERVICE_KEY")).toUtf8();
    env.jwtSecret = values.value(QStringLiteral("KORVAN_JWT_SECRET")).toUtf8();
    env.pgPort = quint16(values.value(QStringLiteral("KORVAN_PG_PORT")).toUInt());
    env.pgData = values.value(QStringLiteral("KORVAN_PG_DATA"));
    env.pgSocketDir = values.value(QStringLiteral("KORVAN_PG_SOCKET_DIR"), QDir(dir).filePath(QStringLiteral("run")));
    if (send("GET", env.url + QStringLiteral("/health")).status != 200)
        return std::nullopt;
    return env;
}

Headers StackClient::headers(const QByteArray &token) const
{
    return {{"apikey", m_env.anonKey}, {"Authorization", "Bearer " + (token.isEmpty() ? m_env.anonKey : token)}};
}

Reply StackClient::rest(const QByteArray &method, const QString &pathAndQuery, const QByteArray &token,
                        const QByteArray &body, const Headers &extra) const
{
    Headers all = headers(token);
    if (!body.isEmpty())
        all.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
    all.append(extra);
    return send(method, m_env.url + QStringLiteral("/rest/v1/") + pathAndQuery, all, body);
}

TestUser StackClient::createUser(const QString &emailPrefix) const
{
    TestUser user;
    user.email = emailPrefix + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral("@example.test");
    user.password = QStringLiteral("password-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const Headers admin{{"apikey", m_env.serviceKey}, {"Authorization", "Bearer " + m_env.serviceKey},
                        {"Content-Type", "application/json"}};
    const QJsonObject create{{"email", user.email}, {"password", user.password}, {"email_confirm", true}};
    const Reply created = send("POST", m_env.url + QStringLiteral("/auth/v1/admin/users"), admin,
                               QJsonDocument(create).toJson(QJsonDocument::Compact));
    user.id = created.object().value(QStringLiteral("id")).toString();
    const QJsonObject credentials{{"email", user.email}, {"password", user.password}};
    const Reply session = send("POST", m_env.url + QStringLiteral("/auth/v1/token?grant_type=password"),
                               {{"apikey", m_env.anonKey}, {"Content-Type", "application/json"}},
                               QJsonDocument(credentials).toJson(QJsonDocument::Compact));
    user.accessToken = session.object().value(QStringLiteral("access_token")).toString().toUtf8();
    user.refreshToken = session.object().value(QStringLiteral("refresh_token")).toString().toUtf8();
    return user;
}

} // namespace korvan::gateway::testing
