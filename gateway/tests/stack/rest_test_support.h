#pragma once

#include "common/jwt.h"
#include "stack_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan::gateway::testing {

// A signed-in user of the REST tests: a fresh id per test, so the rows a test writes are its own and the
// policies keep every other test's rows out of sight.
struct RestUser
{
    QString id;
    QByteArray token;
};

inline QByteArray signedToken(const StackFacts &env, const QJsonObject &claims)
{
    return signJwt(claims, env.jwtSecret);
}

inline RestUser makeRestUser(const StackFacts &env)
{
    RestUser user;
    user.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const double exp = double(QDateTime::currentSecsSinceEpoch() + 3600);
    user.token = signedToken(
        env, QJsonObject{{"sub", user.id}, {"role", "authenticated"}, {"aud", "authenticated"}, {"exp", exp}});
    return user;
}

inline QByteArray compact(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Percent-encodes a query value the way a careful client does (`+`, `&`, `#`, `%`, `=`, `"` included).
inline QString enc(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "*,().:!->"));
}

// A request that must fail: its status, its code and, when given, its message.
struct ErrorCase
{
    QByteArray method;
    QString path;
    QByteArray body;
    int status;
    QString code;
    QString message;
};

class RestStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(stack);
        m_env = stack;
        m_client.emplace(*m_env);
        m_user = makeRestUser(*m_env);
    }

    Reply call(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
               const Headers &extra = {}, const QByteArray &token = {}) const
    {
        return m_client->rest(method, pathAndQuery, token.isEmpty() ? m_user.token : token, body, extra);
    }

    void expectErrors(std::initializer_list<ErrorCase> cases) const
    {
        for (const ErrorCase &c : cases) {
            const Reply reply = call(c.method, c.path, c.body);
            EXPECT_EQ(reply.status, c.status) << c.path.toStdString() << " " << reply.body.toStdString();
            EXPECT_EQ(reply.object().value("code").toString(), c.code) << c.path.toStdString();
            EXPECT_TRUE(reply.object().contains("hint") && reply.object().contains("details")) << c.path.toStdString();
            if (!c.message.isEmpty()) {
                EXPECT_EQ(reply.object().value("message").toString(), c.message) << c.path.toStdString();
            }
        }
    }

    // Inserts parents as the test's user and returns them as stored.
    QJsonArray addParents(const QJsonArray &rows, const QByteArray &token = {}) const
    {
        const Reply reply = call("POST", QStringLiteral("rest_test_parents?columns=name,rank,tags,info"), compact(rows),
                                 {{"Prefer", "return=representation,missing=default"}}, token);
        EXPECT_EQ(reply.status, 201) << reply.body.toStdString();
        return reply.json().array();
    }

    QJsonArray addChildren(const QJsonArray &rows) const
    {
        const Reply reply =
            call("POST", QStringLiteral("rest_test_children?columns=parent_id,backup_id,label,amount,position"),
                 compact(rows), {{"Prefer", "return=representation"}});
        EXPECT_EQ(reply.status, 201) << reply.body.toStdString();
        return reply.json().array();
    }

    std::optional<StackFacts> m_env;
    std::optional<StackClient> m_client;
    RestUser m_user;
};

// The values of one key, joined by "|" so that a failing comparison prints readably.
inline std::string names(const QJsonArray &rows, const QString &key = QStringLiteral("name"))
{
    QStringList out;
    for (const QJsonValue &row : rows)
        out.append(row.toObject().value(key).toVariant().toString());
    return out.join(u'|').toStdString();
}

inline std::string joined(const QStringList &values)
{
    return values.join(u'|').toStdString();
}

} // namespace korvan::gateway::testing
