#include "auth/auth_store.h"

#include "auth/auth_links.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvan::gateway::auth {

namespace {

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

} // namespace

IssuedLink newLink(const QString &type, const QString &redirectTo, const QString &publicUrl)
{
    IssuedLink link;
    link.token = randomToken(32);
    link.otp = randomOtp();
    link.type = type;
    link.redirectTo = redirectTo;
    link.actionLink = verifyLink(publicUrl, link.token, type, redirectTo);
    return link;
}

// Every statement below is a named local before it is awaited: GCC 12 mishandles braced temporaries
// inside co_await expressions.

AuthStore::AuthStore(Transaction transaction) : m_transaction(std::move(transaction)) {}

DbIdentity AuthStore::authAdmin()
{
    return DbIdentity{"supabase_auth_admin", "{}"};
}

QCoro::Task<AuthStore> AuthStore::open(PgPool &pool)
{
    DbIdentity identity = authAdmin();
    // Sign-in keeps working while REST requests hold every ordinary connection.
    Transaction transaction =
        co_await Transaction::begin(pool, std::move(identity), {.purpose = PoolPurpose::Priority});
    co_return AuthStore(std::move(transaction));
}

QCoro::Task<> AuthStore::actAs(DbIdentity identity)
{
    PgStatement statement = identityStatement(identity);
    co_await run(std::move(statement));
}

QCoro::Task<PgResult> AuthStore::run(PgStatement statement)
{
    PgResult result = co_await m_transaction.exec(std::move(statement));
    if (!result.ok())
        throw DbFailure{result.error()};
    co_return result;
}

QCoro::Task<> AuthStore::commit()
{
    const PgResult result = co_await m_transaction.commit();
    if (!result.ok())
        throw DbFailure{result.error()};
}

QCoro::Task<> AuthStore::rollback()
{
    co_await m_transaction.rollback();
}

QByteArray AuthStore::userColumns()
{
    return "u.id, u.email, auth.user_json(u), u.email_confirmed_at is not null, coalesce(u.banned_until > now(), false)";
}

QByteArray AuthStore::hashPasswordSql(int parameter)
{
    // bcrypt at cost 10, the usual cost of the hosted service.
    return "extensions.crypt($" + QByteArray::number(parameter) + "::text, extensions.gen_salt('bf', 10))";
}

UserRecord AuthStore::userFromRow(const PgResult &result, int row)
{
    UserRecord user;
    user.id = QString::fromUtf8(result.value(row, 0));
    user.email = QString::fromUtf8(result.value(row, 1));
    user.json = QJsonDocument::fromJson(result.value(row, 2)).object();
    user.confirmed = result.value(row, 3) == "t";
    user.banned = result.value(row, 4) == "t";
    return user;
}

QCoro::Task<std::optional<UserRecord>> AuthStore::readUser(PgStatement statement)
{
    const PgResult result = co_await run(std::move(statement));
    if (result.rowCount() == 0)
        co_return std::nullopt;
    co_return userFromRow(result, 0);
}

QCoro::Task<QList<UserRecord>> AuthStore::readUsers(PgStatement statement)
{
    const PgResult result = co_await run(std::move(statement));
    QList<UserRecord> users;
    for (int row = 0; row < result.rowCount(); ++row)
        users.append(userFromRow(result, row));
    co_return users;
}

QCoro::Task<UserRecord> AuthStore::createUser(NewUser user)
{
    QJsonObject appMetadata{{"provider", "email"}, {"providers", QJsonArray{QStringLiteral("email")}}};
    for (auto it = user.appMetadata.begin(); it != user.appMetadata.end(); ++it)
        appMetadata.insert(it.key(), it.value());
    const auto flag = [](bool value) { return QByteArray(value ? "true" : "false"); };
    PgStatement statement{
        "insert into auth.users as u (aud, role, email, phone, encrypted_password, email_confirmed_at,"
        " confirmation_sent_at, invited_at, raw_app_meta_data, raw_user_meta_data, banned_until)"
        " values ('authenticated', $1, nullif($2, ''), nullif($3, ''),"
        " case when $4::text is null then null else " +
            hashPasswordSql(4) +
            " end,"
            " case when $5::boolean then now() end, case when $6::boolean then now() end,"
            " case when $7::boolean then now() end, $8::jsonb, $9::jsonb,"
            " case when $10::bigint > 0 then now() + make_interval(secs => $10::bigint) end)"
            " returning " +
            userColumns(),
        {utf8(user.role), utf8(user.email), utf8(user.phone),
         user.password ? std::optional<QByteArray>(utf8(*user.password)) : std::nullopt, flag(user.confirmed),
         flag(user.confirmationSent), flag(user.invited), QJsonDocument(appMetadata).toJson(QJsonDocument::Compact),
         QJsonDocument(user.userMetadata).toJson(QJsonDocument::Compact), QByteArray::number(user.banSeconds)}};
    const std::optional<UserRecord> created = co_await readUser(std::move(statement));
    co_return *created;
}

QCoro::Task<std::optional<UserRecord>> AuthStore::userByEmail(QString email)
{
    PgStatement statement{"select " + userColumns() + " from auth.users u where u.email = $1", {utf8(email)}};
    co_return co_await readUser(std::move(statement));
}

QCoro::Task<std::optional<UserRecord>> AuthStore::userById(QString id)
{
    PgStatement statement{"select " + userColumns() + " from auth.users u where u.id = $1::uuid", {utf8(id)}};
    co_return co_await readUser(std::move(statement));
}

QCoro::Task<std::optional<UserRecord>> AuthStore::userByCredentials(QString email, QString password)
{
    PgStatement statement{"select " + userColumns() +
                              " from auth.users u where u.email = $1 and coalesce(u.encrypted_password, '') <> ''"
                              " and u.encrypted_password = extensions.crypt($2, u.encrypted_password)",
                          {utf8(email), utf8(password)}};
    co_return co_await readUser(std::move(statement));
}

QCoro::Task<> AuthStore::markInvitedAgain(QString userId)
{
    PgStatement statement{"update auth.users set invited_at = now(), updated_at = now() where id = $1::uuid",
                          {utf8(userId)}};
    co_await run(std::move(statement));
}

QCoro::Task<SessionFacts> AuthStore::startSession(UserRecord user, QString refreshToken, QString amrMethod)
{
    PgStatement statement{
        "with s as (insert into auth.sessions (user_id, amr_method) values ($1::uuid, $3) returning id, created_at),"
        " t as (insert into auth.refresh_tokens (token, user_id, session_id) select $2, $1::uuid, s.id from s)"
        " select s.id, extract(epoch from s.created_at)::bigint from s",
        {utf8(user.id), sha256Hex(utf8(refreshToken)), utf8(amrMethod)}};
    const PgResult result = co_await run(std::move(statement));
    co_return SessionFacts{user.json, QString::fromUtf8(result.value(0, 0)), amrMethod,
                           result.value(0, 1).toLongLong()};
}

QCoro::Task<bool> AuthStore::sessionExists(QString sessionId, QString userId)
{
    PgStatement statement{"select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid"
                          " and (not_after is null or not_after > now())",
                          {utf8(sessionId), utf8(userId)}};
    const PgResult result = co_await run(std::move(statement));
    co_return result.rowCount() > 0;
}

QCoro::Task<std::optional<qint64>> AuthStore::takeSendSlots(QList<SendLimit> limits)
{
    std::optional<qint64> wait;
    for (const SendLimit &limit : limits) {
        // A fixed window per key: the first send opens it, later ones count until it has passed.
        PgStatement statement{
            "insert into auth.send_limits as l (key, window_start, hits) values ($1, now(), 1)"
            " on conflict (key) do update set"
            "   hits = case when l.window_start <= now() - make_interval(secs => $2::bigint) then 1 else l.hits + 1 end,"
            "   window_start = case when l.window_start <= now() - make_interval(secs => $2::bigint) then now()"
            "                  else l.window_start end"
            " returning hits, ceil(extract(epoch from window_start + make_interval(secs => $2::bigint) - now()))::bigint",
            {utf8(limit.key), QByteArray::number(limit.windowSeconds)}};
        const PgResult result = co_await run(std::move(statement));
        if (result.value(0, 0).toInt() > limit.hits)
            wait = qMax(wait.value_or(0), qMax<qint64>(1, result.value(0, 1).toLongLong()));
    }
    co_return wait;
}

QCoro::Task<IssuedLink> AuthStore::issueLink(UserRecord user, QString type, QString redirectTo, QString publicUrl,
                                             qint64 lifetimeSeconds)
{
    IssuedLink link = newLink(type, redirectTo, publicUrl);
    // A new link replaces the previous one of its kind, so only the latest mail works.
    PgStatement statement{
        "with gone as (delete from auth.one_time_tokens where user_id = $1::uuid and token_type = $2)"
        " insert into auth.one_time_tokens (user_id, token_type, token_hash, otp_hash, relates_to, expires_at)"
        " values ($1::uuid, $2, $3, $4, $5, now() + make_interval(secs => $6::bigint))",
        {utf8(user.id), utf8(type), sha256Hex(utf8(link.token)), sha256Hex(utf8(user.email + u':' + link.otp)),
         utf8(user.email), QByteArray::number(lifetimeSeconds)}};
    co_await run(std::move(statement));
    co_return link;
}

QCoro::Task<QString> AuthStore::queueMessage(QString channel, QString recipient, QString subject, QString body,
                                             QJsonObject meta)
{
    PgStatement statement{"insert into outbox.messages (channel, recipient, subject, body, meta)"
                          " values ($1, $2, nullif($3, ''), $4, $5::jsonb) returning id",
                          {utf8(channel), utf8(recipient), utf8(subject), utf8(body),
                           QJsonDocument(meta).toJson(QJsonDocument::Compact)}};
    const PgResult result = co_await run(std::move(statement));
    co_return QString::fromUtf8(result.value(0, 0));
}

QCoro::Task<> AuthStore::queueMail(QString recipient, QString subject, QString body, QJsonObject meta)
{
    const QString channel = QStringLiteral("email");
    co_await queueMessage(channel, recipient, subject, body, meta);
}

} // namespace korvan::gateway::auth
