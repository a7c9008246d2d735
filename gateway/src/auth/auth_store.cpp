/*
 * Runs the auth service's SQL on users, sessions, refresh tokens, one-time links, send counters
 * and queued messages, all inside the one transaction an AuthStore holds. open starts that
 * transaction, the other methods build a statement with bound parameters and pass it to run, and
 * nothing they write is kept until commit succeeds. run turns a database error into a thrown
 * DbFailure, so an empty optional or a false result means that no row matched, not that the query
 * broke. Statements that return a user share one column list and one row reader. The token tables
 * are given SHA-256 hashes of tokens and codes, so a lookup has to hash the presented value in the
 * same way.
 */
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

// Only makes the values and touches no database. The plain token and code are in the returned
// link, while issueLink and issueRecovery put just their hashes into auth.one_time_tokens, so they
// cannot be read back from that table later.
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

// The transaction has begun before the store exists, so a store from here can run statements at
// once. The caller has to finish with commit for its writes to last.
QCoro::Task<AuthStore> AuthStore::open(PgPool &pool)
{
    DbIdentity identity = authAdmin();
    // Sign-in keeps working while REST requests hold every ordinary connection.
    LeaseOptions options{.purpose = PoolPurpose::Priority};
    Transaction transaction = co_await Transaction::begin(pool, std::move(identity), std::move(options));
    co_return AuthStore(std::move(transaction));
}

// Runs in the transaction that is already open, so the change of identity concerns the statements
// that follow on this store, not those before it.
QCoro::Task<> AuthStore::actAs(DbIdentity identity)
{
    PgStatement statement = identityStatement(identity);
    co_await run(std::move(statement));
}

// The one way from the methods below to the database. Because an error throws here, they read
// their result without checking ok() again. PostgreSQL refuses further statements in a transaction
// after one has failed, so a caller that catches DbFailure must roll back before it does anything
// else.
QCoro::Task<PgResult> AuthStore::run(PgStatement statement)
{
    PgResult result = co_await m_transaction.exec(std::move(statement));
    if (!result.ok())
        throw DbFailure{result.error()};
    co_return result;
}

// A commit can fail even though every statement before it succeeded, so success may be reported to
// a client only after this has returned.
QCoro::Task<> AuthStore::commit()
{
    const PgResult result = co_await m_transaction.commit();
    if (!result.ok())
        throw DbFailure{result.error()};
}

// The outcome is not looked at, so a failed rollback does not throw DbFailure and cannot hide the
// error that led to it.
QCoro::Task<> AuthStore::rollback()
{
    co_await m_transaction.rollback();
}

// The order is a contract with userFromRow, which reads these five columns by position 0 to 4;
// change both together. The query must give auth.users the alias u, in updates and inserts too.
// The coalesce makes a user without a ban come out as false instead of null.
QByteArray AuthStore::userColumns()
{
    return "u.id, u.email, auth.user_json(u), u.email_confirmed_at is not null, coalesce(u.banned_until > now(), false)";
}

// Takes the number of a parameter, not a password: hashPasswordSql(4) gives an expression over $4,
// and the password itself travels only as a bound value. gen_salt draws a new salt on each call,
// so hashing one password twice gives two different texts and hashes cannot be compared with each
// other directly.
QByteArray AuthStore::hashPasswordSql(int parameter)
{
    // bcrypt at cost 10, the usual cost of the hosted service.
    return "extensions.crypt($" + QByteArray::number(parameter) + "::text, extensions.gen_salt('bf', 10))";
}

// Expects a row selected with userColumns. Booleans arrive in PostgreSQL's text form, where true
// is the single letter t; anything else is read as false.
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

// For lookups and for updates with a returning clause alike: no row means that no user matched,
// and rows after the first are ignored. The statement has to return userColumns.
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
    // The e-mail provider entries are only a starting point. The caller's keys are inserted over
    // them, so an appMetadata with its own provider replaces that entry and leaves providers as it
    // is.
    QJsonObject appMetadata{{"provider", "email"}, {"providers", QJsonArray{QStringLiteral("email")}}};
    for (auto it = user.appMetadata.begin(); it != user.appMetadata.end(); ++it)
        appMetadata.insert(it.key(), it.value());
    const auto flag = [](bool value) { return QByteArray(value ? "true" : "false"); };
    // Empty e-mail and phone texts are stored as null. A missing password leaves
    // encrypted_password null, so userByCredentials cannot match such a user until a password is
    // set. The three flags become timestamps of now or null, and banSeconds of 3600 bans for an
    // hour from now while 0 stores no ban.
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
    // A one-row insert returns its row or fails, and a failure has already thrown in run, so the
    // optional is dereferenced without a test.
    const std::optional<UserRecord> created = co_await readUser(std::move(statement));
    co_return *created;
}

// The address is compared as given; no trimming or change of case happens here, so callers must
// pass it in the form in which it was stored.
QCoro::Task<std::optional<UserRecord>> AuthStore::userByEmail(QString email)
{
    PgStatement statement{"select " + userColumns() + " from auth.users u where u.email = $1", {utf8(email)}};
    co_return co_await readUser(std::move(statement));
}

// Text that is not a UUID fails the cast and throws DbFailure instead of giving an empty result.
// This holds for the other methods that take an id as text, so an id from a request needs its
// format checked first.
QCoro::Task<std::optional<UserRecord>> AuthStore::userById(QString id)
{
    PgStatement statement{"select " + userColumns() + " from auth.users u where u.id = $1::uuid", {utf8(id)}};
    co_return co_await readUser(std::move(statement));
}

// The stored hash carries its own salt and cost, so crypt with that hash as the salt argument
// reproduces it exactly when the password is right. An unknown address, a wrong password and a
// user without a password all give the same empty result. Bans and missing confirmation do not
// stop a match; the record carries both flags for the caller to judge.
QCoro::Task<std::optional<UserRecord>> AuthStore::userByCredentials(QString email, QString password)
{
    PgStatement statement{"select " + userColumns() +
                              " from auth.users u where u.email = $1 and coalesce(u.encrypted_password, '') <> ''"
                              " and u.encrypted_password = extensions.crypt($2, u.encrypted_password)",
                          {utf8(email), utf8(password)}};
    co_return co_await readUser(std::move(statement));
}

// Renews the invitation time only and says nothing if the id matches no user. reinviteUser is the
// variant that also merges metadata and returns the record.
QCoro::Task<> AuthStore::markInvitedAgain(QString userId)
{
    PgStatement statement{"update auth.users set invited_at = now(), updated_at = now() where id = $1::uuid",
                          {utf8(userId)}};
    co_await run(std::move(statement));
}

// The new data is merged into what the user already has, and the returned record is read after the
// merge.
QCoro::Task<std::optional<UserRecord>> AuthStore::reinviteUser(QString userId, QJsonObject data)
{
    PgStatement statement{"update auth.users u set invited_at = now(), raw_user_meta_data = auth.merge_metadata("
                          "raw_user_meta_data, $2::jsonb), updated_at = now() where u.id = $1::uuid returning " +
                              userColumns(),
                          {utf8(userId), QJsonDocument(data).toJson(QJsonDocument::Compact)}};
    co_return co_await readUser(std::move(statement));
}

// Returns the row as it is after the stamp, so a caller that passes the user on should use this
// record instead of the one it held before. Empty if the user has been deleted in the meantime.
QCoro::Task<std::optional<UserRecord>> AuthStore::stampSignIn(QString userId)
{
    PgStatement statement{"update auth.users u set last_sign_in_at = now() where u.id = $1::uuid returning " +
                              userColumns(),
                          {utf8(userId)}};
    co_return co_await readUser(std::move(statement));
}

QCoro::Task<std::optional<UserRecord>> AuthStore::stampConfirmationSent(QString userId)
{
    PgStatement statement{"update auth.users u set confirmation_sent_at = now() where u.id = $1::uuid returning " +
                              userColumns(),
                          {utf8(userId)}};
    co_return co_await readUser(std::move(statement));
}

// The coalesce keeps the time of the first confirmation, so confirming again does not move it.
QCoro::Task<std::optional<UserRecord>> AuthStore::confirmAddress(QByteArray userId, bool emailChange)
{
    QByteArray apply =
        "update auth.users u set email_confirmed_at = coalesce(email_confirmed_at, now()), updated_at = now()";
    // SQL takes the right-hand sides from the row as it was before the update, so email receives
    // the pending address although the same statement clears email_change.
    if (emailChange)
        apply += ", email = email_change, email_change = null, email_change_sent_at = null";
    PgStatement statement{apply + " where u.id = $1::uuid returning " + userColumns(), {userId}};
    co_return co_await readUser(std::move(statement));
}

QCoro::Task<qint64> AuthStore::countUsers()
{
    PgStatement statement{"select count(*) from auth.users", {}};
    const PgResult result = co_await run(std::move(statement));
    co_return result.value(0, 0).toLongLong();
}

// The id breaks ties between users created at the same instant. Without it their order could
// differ from one query to the next, and a user could show up on two pages or on none. With a
// limit of 50, offset 100 gives the third page.
QCoro::Task<QList<UserRecord>> AuthStore::listUsers(int limit, qint64 offset)
{
    PgStatement statement{"select " + userColumns() +
                              " from auth.users u order by u.created_at desc, u.id limit $1::int offset $2::int",
                          {QByteArray::number(limit), QByteArray::number(offset)}};
    co_return co_await readUsers(std::move(statement));
}

// A null parameter leaves its column alone, so one fixed statement serves any mix of changes.
// Values that are present still differ in effect: emailConfirmed true keeps an earlier
// confirmation time and false clears it, banSeconds 0 lifts a ban and 3600 sets one ending in an
// hour, and both metadata objects are merged, not replaced.
QCoro::Task<std::optional<UserRecord>> AuthStore::updateUser(QString userId, UserChanges changes)
{
    PgStatement statement{
        "update auth.users u set"
        " email = coalesce($2, email),"
        " encrypted_password = case when $3::text is null then encrypted_password else " +
            hashPasswordSql(3) +
            " end,"
            " email_confirmed_at = case when $4::boolean is null then email_confirmed_at"
            "                      when $4::boolean then coalesce(email_confirmed_at, now()) else null end,"
            " raw_user_meta_data = case when $5::jsonb is null then raw_user_meta_data"
            "                      else auth.merge_metadata(raw_user_meta_data, $5::jsonb) end,"
            " raw_app_meta_data = case when $6::jsonb is null then raw_app_meta_data"
            "                     else auth.merge_metadata(raw_app_meta_data, $6::jsonb) end,"
            " role = coalesce($7, role),"
            " phone = coalesce($8, phone),"
            " banned_until = case when $9::bigint is null then banned_until when $9::bigint = 0 then null"
            "                else now() + make_interval(secs => $9::bigint) end,"
            " updated_at = now()"
            " where u.id = $1::uuid returning " +
            userColumns(),
        {utf8(userId), changes.email, changes.password, changes.emailConfirmed, changes.userMetadata,
         changes.appMetadata, changes.role, changes.phone, changes.banSeconds}};
    co_return co_await readUser(std::move(statement));
}

QCoro::Task<bool> AuthStore::deleteUser(QString userId)
{
    PgStatement statement{"delete from auth.users where id = $1::uuid", {utf8(userId)}};
    const PgResult result = co_await run(std::move(statement));
    co_return result.affectedRows() > 0;
}

// Returns the size in bytes of the whole merged metadata as text, not of the part passed in. The
// update has already run by then, so a caller that finds the result too large must roll back to
// undo it. The user has to exist, as the size is read from the returned row.
QCoro::Task<qint64> AuthStore::mergeUserMetadata(QString userId, QJsonObject data)
{
    PgStatement statement{
        "update auth.users set raw_user_meta_data = auth.merge_metadata(raw_user_meta_data, $2::jsonb),"
        " updated_at = now() where id = $1::uuid returning octet_length(raw_user_meta_data::text)",
        {utf8(userId), QJsonDocument(data).toJson(QJsonDocument::Compact)}};
    const PgResult result = co_await run(std::move(statement));
    co_return result.value(0, 0).toLongLong();
}

// False means that nothing was written, either because the new password equals the current one or
// because the id is unknown. The coalesce matters for a user without a password: the first test is
// then false, the whole bracket is false and not null, and the update goes ahead.
QCoro::Task<bool> AuthStore::changePassword(QString userId, QString password)
{
    PgStatement statement{"update auth.users set encrypted_password = " + hashPasswordSql(2) +
                              ", updated_at = now() where id = $1::uuid and not (coalesce(encrypted_password, '') <> ''"
                              " and encrypted_password = extensions.crypt($2::text, encrypted_password))",
                          {utf8(userId), utf8(password)}};
    const PgResult result = co_await run(std::move(statement));
    co_return result.affectedRows() > 0;
}

// The address in use stays as it is until confirmAddress is called with emailChange set. A second
// request overwrites the pending address of the first.
QCoro::Task<> AuthStore::requestEmailChange(QString userId, QString newEmail)
{
    PgStatement statement{"update auth.users set email_change = $2, email_change_sent_at = now(), updated_at = now()"
                          " where id = $1::uuid",
                          {utf8(userId), utf8(newEmail)}};
    co_await run(std::move(statement));
}

// The row is locked until the transaction ends, so a second request with the same token waits here
// instead of rotating it at the same time. A revoked token is still returned, with its flag set,
// and the caller decides what that means.
QCoro::Task<std::optional<StoredRefreshToken>> AuthStore::refreshToken(QString presented)
{
    PgStatement statement{"select id, revoked, session_id from auth.refresh_tokens where token = $1 for update",
                          {sha256Hex(utf8(presented))}};
    const PgResult result = co_await run(std::move(statement));
    // A token without a session is as good as none.
    if (result.rowCount() == 0 || result.isNull(0, 2))
        co_return std::nullopt;
    co_return StoredRefreshToken{result.value(0, 0), result.value(0, 1) == "t", result.value(0, 2)};
}

// Does not test whether the token was already revoked; the caller checks that on the result of
// refreshToken first, in the same transaction so that the lock still holds. The new row keeps the
// old token's stored hash as its parent. The start time comes from the session's created_at, so it
// stays the same however often the token is rotated.
QCoro::Task<std::optional<RotatedSession>> AuthStore::rotateRefreshToken(QByteArray tokenId, QString next)
{
    PgStatement statement{"with old as (update auth.refresh_tokens set revoked = true, updated_at = now() where id = $1"
                          "             returning session_id, user_id, token),"
                          " fresh as (insert into auth.refresh_tokens (token, user_id, session_id, parent)"
                          "           select $2, user_id, session_id, token from old),"
                          " s as (update auth.sessions set updated_at = now() where id = (select session_id from old)"
                          "       returning id, amr_method, extract(epoch from created_at)::bigint as started)"
                          " select s.id, s.amr_method, s.started, old.user_id from s, old",
                          {tokenId, sha256Hex(utf8(next))}};
    const PgResult result = co_await run(std::move(statement));
    // No row comes back when the id matched no token or when the token's session is gone.
    if (result.rowCount() == 0)
        co_return std::nullopt;
    co_return RotatedSession{QString::fromUtf8(result.value(0, 0)), QString::fromUtf8(result.value(0, 1)),
                             result.value(0, 2).toLongLong(), QString::fromUtf8(result.value(0, 3))};
}

// Matches on the session id alone, whoever owns it, whereas endSessions also requires the user to
// match.
QCoro::Task<> AuthStore::endSession(QByteArray sessionId)
{
    PgStatement statement{"delete from auth.sessions where id = $1::uuid", {sessionId}};
    co_await run(std::move(statement));
}

QCoro::Task<> AuthStore::endAllSessions(QString userId)
{
    PgStatement statement{"delete from auth.sessions where user_id = $1::uuid", {utf8(userId)}};
    co_await run(std::move(statement));
}

QCoro::Task<> AuthStore::endSessions(QString userId, SessionScope scope, QString currentSessionId)
{
    if (scope == SessionScope::All) {
        co_await endAllSessions(userId);
        co_return;
    }
    // An empty string would fail the uuid cast, so a missing session id is sent as null. The two
    // deletes below then behave differently: id = null is never true, so the Current scope removes
    // nothing, while every id is distinct from null, so the remaining scope removes all of the
    // user's sessions.
    const std::optional<QByteArray> current =
        currentSessionId.isEmpty() ? std::nullopt : std::optional<QByteArray>(utf8(currentSessionId));
    PgStatement statement =
        scope == SessionScope::Current
            ? PgStatement{"delete from auth.sessions where user_id = $1::uuid and id = $2::uuid",
                          {utf8(userId), current}}
            : PgStatement{"delete from auth.sessions where user_id = $1::uuid and id is distinct from $2::uuid",
                          {utf8(userId), current}};
    co_await run(std::move(statement));
}

// One statement drops the user's pending recovery links and every session but the current one, so
// neither can go without the other. With an empty currentSessionId no session is spared.
QCoro::Task<> AuthStore::endOtherAccess(QString userId, QString currentSessionId)
{
    PgStatement statement{
        "with gone as (delete from auth.one_time_tokens where user_id = $1::uuid and token_type = 'recovery')"
        " delete from auth.sessions where user_id = $1::uuid and id is distinct from $2::uuid",
        {utf8(userId), currentSessionId.isEmpty() ? std::nullopt : std::optional<QByteArray>(utf8(currentSessionId))}};
    co_await run(std::move(statement));
}

// The session and its first refresh token are written together, the token row taking its session
// id from the insert before it. Only the token's hash is stored, so the caller must keep the plain
// text to give it to the client. The facts carry user.json as passed in, not read again, so any
// stamp on the user has to be taken beforehand.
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

// Both ids must match, so a session of another user counts as absent. A null not_after means that
// the session has no set end.
QCoro::Task<bool> AuthStore::sessionExists(QString sessionId, QString userId)
{
    PgStatement statement{"select 1 from auth.sessions where id = $1::uuid and user_id = $2::uuid"
                          " and (not_after is null or not_after > now())",
                          {utf8(sessionId), utf8(userId)}};
    const PgResult result = co_await run(std::move(statement));
    co_return result.rowCount() > 0;
}

// Empty means that every limit granted a slot; otherwise the value is the number of seconds to
// wait. With one hit per 60 seconds, the first send stores a count of 1, and a second send 20
// seconds later fails the where clause, changes nothing and gets 40. The counted slots last only
// if the caller commits.
QCoro::Task<std::optional<qint64>> AuthStore::takeSendSlots(QList<SendLimit> limits)
{
    std::optional<qint64> wait;
    QList<SendLimit> taken;
    for (const SendLimit &limit : limits) {
        // A fixed window per key: the first send opens it, later ones count until it has passed. A send over the
        // limit is not counted, so that asking again while refused never pushes the next send further away.
        PgStatement statement{
            "with taken as (insert into auth.send_limits as l (key, window_start, hits) values ($1, now(), 1)"
            "   on conflict (key) do update set"
            "     hits = case when l.window_start <= now() - make_interval(secs => $2::bigint) then 1 else l.hits + 1 end,"
            "     window_start = case when l.window_start <= now() - make_interval(secs => $2::bigint) then now()"
            "                    else l.window_start end"
            "   where l.window_start <= now() - make_interval(secs => $2::bigint) or l.hits < $3::int"
            "   returning 1)"
            " select (select count(*) from taken),"
            "   (select ceil(extract(epoch from window_start + make_interval(secs => $2::bigint) - now()))::bigint"
            "    from auth.send_limits where key = $1)",
            {utf8(limit.key), QByteArray::number(limit.windowSeconds), QByteArray::number(limit.hits)}};
        const PgResult result = co_await run(std::move(statement));
        // The count is 1 when the slot was taken and 0 when it was refused. On refusal the longest
        // wait wins, so 40 and 300 give 300, and it is at least one second even if the window is
        // just running out. The loop goes on after a refusal to find that longest wait.
        if (result.value(0, 0).toInt() > 0)
            taken.append(limit);
        else
            wait = qMax(wait.value_or(0), qMax<qint64>(1, result.value(0, 1).toLongLong()));
    }
    // All or nothing: a send refused by one limit is not counted under the others either.
    if (wait)
        co_await giveBackSendSlots(taken);
    co_return wait;
}

// Lowers the count but leaves the start of the window where it is. The hits > 0 condition keeps
// the counter from going negative if it was reset in between.
QCoro::Task<> AuthStore::giveBackSendSlots(QList<SendLimit> limits)
{
    for (const SendLimit &limit : limits) {
        PgStatement statement{"update auth.send_limits set hits = hits - 1 where key = $1 and hits > 0",
                              {utf8(limit.key)}};
        co_await run(std::move(statement));
    }
}

// Deleting the row is what makes a link work once: of two simultaneous attempts only one gets the
// row. An expired link is deleted and returned too, with its live flag false, so the caller can
// tell it from an unknown one. Callers may leave either hash null, since a comparison with null
// matches nothing. types is the text of a PostgreSQL array, such as {recovery}.
QCoro::Task<std::optional<RedeemedToken>> AuthStore::redeemToken(std::optional<QByteArray> tokenHash,
                                                                 std::optional<QByteArray> otpHash, QByteArray types)
{
    PgStatement statement{
        "with used as (delete from auth.one_time_tokens where token_type = any($3::text[])"
        "              and (token_hash = $1 or otp_hash = $2) returning user_id, token_type, expires_at > now() as live)"
        " select user_id, token_type, live from used",
        {tokenHash, otpHash, types}};
    const PgResult result = co_await run(std::move(statement));
    if (result.rowCount() == 0)
        co_return std::nullopt;
    co_return RedeemedToken{result.value(0, 0), QString::fromUtf8(result.value(0, 1)), result.value(0, 2) == "t"};
}

// One statement whatever the address: the link, its mail and the user's stamp are written only when the address
// belongs to a user, yet the database does the same work either way, so the answer's timing cannot tell a known
// address from an unknown one. A new link replaces the user's previous one, so only the latest mail works.
QCoro::Task<> AuthStore::issueRecovery(QString email, IssuedLink link, QString subject, QString body,
                                       qint64 lifetimeSeconds)
{
    // Each writing part selects from u, so for an unknown address they all run over zero rows.
    // PostgreSQL carries out data-changing parts of a with clause even if the final select ignores
    // them, which is why select 1 is enough. The code is hashed together with the address as in
    // issueLink, so both kinds are redeemed alike.
    PgStatement statement{
        "with u as (select id, email from auth.users where email = $1),"
        " gone as (delete from auth.one_time_tokens where user_id in (select id from u) and token_type = $2),"
        " link as (insert into auth.one_time_tokens (user_id, token_type, token_hash, otp_hash, relates_to, expires_at)"
        "          select id, $2, $3, $4, email, now() + make_interval(secs => $5::bigint) from u),"
        " mail as (insert into outbox.messages (channel, recipient, subject, body, meta)"
        "          select 'email', email, $6, $7, jsonb_build_object('type', $2::text, 'user_id', id,"
        "                 'action_link', $8::text, 'redirect_to', $9::text) from u),"
        " stamp as (update auth.users set recovery_sent_at = now() where id in (select id from u))"
        " select 1",
        {utf8(email), utf8(link.type), sha256Hex(utf8(link.token)), sha256Hex(utf8(email + u':' + link.otp)),
         QByteArray::number(lifetimeSeconds), utf8(subject), utf8(body), utf8(link.actionLink), utf8(link.redirectTo)}};
    co_await run(std::move(statement));
}

// Expired links stay for another day so that redeemToken can still report them as expired instead
// of unknown. A link that ended at noon goes with the first sweep after noon the next day.
// Deleting a counter restarts its count, which makes no difference for windows shorter than a day.
QCoro::Task<> AuthStore::sweepStale()
{
    PgStatement statement{
        "with counters as (delete from auth.send_limits where window_start < now() - interval '1 day')"
        " delete from auth.one_time_tokens where expires_at < now() - interval '1 day'",
        {}};
    co_await run(std::move(statement));
}

// Returns the plain link for the mail or the answer, as the stored row holds only hashes. The
// address is part of the code's hash, so the same code given to two users yields two different
// hashes. Whoever redeems a code must therefore hash address, colon and code with the address
// spelled exactly as in the user's record.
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

// The message is written in the store's own transaction, so it appears in the outbox only on
// commit, together with whatever link it carries, and a rollback drops both. An empty subject is
// stored as null. The result is the id of the new row as text.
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

// The id of the queued row is dropped here; call queueMessage directly where it is needed.
QCoro::Task<> AuthStore::queueMail(QString recipient, QString subject, QString body, QJsonObject meta)
{
    const QString channel = QStringLiteral("email");
    co_await queueMessage(channel, recipient, subject, body, meta);
}

} // namespace korvan::gateway::auth
