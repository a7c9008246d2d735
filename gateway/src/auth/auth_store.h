#pragma once

#include "auth/auth_tokens.h"
#include "db/transaction.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvan::gateway::auth {

// A statement that failed for a reason the caller may want to tell apart (23505 on a taken address).
struct DbFailure : std::runtime_error
{
    explicit DbFailure(PgError failed)
        : std::runtime_error(failed.sqlstate.toStdString() + ": " + failed.message.toStdString()),
          error(std::move(failed))
    {
    }
    PgError error;
};

struct UserRecord
{
    QString id;
    QString email;
    QJsonObject json; // the API's user object
    bool confirmed = false;
    bool banned = false;
};

// A user as an admin, an invitation or a sign-up creates it.
struct NewUser
{
    QString email;
    std::optional<QString> password;
    bool confirmed = false;
    bool confirmationSent = false;
    bool invited = false;
    QJsonObject appMetadata;
    QJsonObject userMetadata;
    QString role = QStringLiteral("authenticated");
    QString phone;
    qint64 banSeconds = 0;
};

// A budget of mails: at most `hits` per `windowSeconds` under one key.
struct SendLimit
{
    QString key;
    int hits = 1;
    qint64 windowSeconds = 60;
};

// The link a mail carries, and what generate_link shows of it.
struct IssuedLink
{
    QString actionLink;
    QString token; // the secret in the link; only its digest is stored
    QString otp;
    QString type;
    QString redirectTo;
};

// What an admin changes of a user; each value is bound as given, absent ones keep what is stored.
struct UserChanges
{
    std::optional<QByteArray> email;
    std::optional<QByteArray> password;
    std::optional<QByteArray> emailConfirmed; // "true" or "false"
    std::optional<QByteArray> userMetadata;   // compact JSON, merged into what is stored
    std::optional<QByteArray> appMetadata;    // compact JSON, merged into what is stored
    std::optional<QByteArray> role;
    std::optional<QByteArray> phone;
    std::optional<QByteArray> banSeconds; // 0 lifts the ban
};

// A refresh token as presented, locked until the transaction ends.
struct StoredRefreshToken
{
    QByteArray id;
    bool revoked = false;
    QByteArray sessionId;
};

// The session a refresh token was rotated in.
struct RotatedSession
{
    QString sessionId;
    QString amrMethod;
    qint64 startedAt = 0;
    QString userId;
};

// A one-time token as it was redeemed (and deleted).
struct RedeemedToken
{
    QByteArray userId;
    QString type;
    bool live = false;
};

// Which of a user's sessions a sign-out ends, beside the one the caller signed in with.
enum class SessionScope { All, Current, Others };

// A fresh link of the type, not yet stored: its secret, its typed code and the address that redeems it.
[[nodiscard]] IssuedLink newLink(const QString &type, const QString &redirectTo, const QString &publicUrl);

// The auth tables, inside one transaction under the auth service's own role; the statements that read or write
// them are all here. Every value is bound; the password only ever travels as a parameter of crypt().
class AuthStore final
{
public:
    static QCoro::Task<AuthStore> open(PgPool &pool);

    // Throws DbFailure when the statement fails.
    QCoro::Task<PgResult> run(PgStatement statement);
    QCoro::Task<> commit();
    // Ends the transaction without keeping anything, so that the connection serves the next request;
    // refusals call it before they throw.
    QCoro::Task<> rollback();

    // Switches the rest of the transaction to another identity (and back with authAdmin()), so that one
    // transaction can create a user and then write the caller's own rows under the caller's rules.
    QCoro::Task<> actAs(DbIdentity identity);
    [[nodiscard]] static DbIdentity authAdmin();

    QCoro::Task<std::optional<UserRecord>> userByEmail(QString email);
    QCoro::Task<std::optional<UserRecord>> userById(QString id);
    // The user when the address exists and the password matches its bcrypt hash.
    QCoro::Task<std::optional<UserRecord>> userByCredentials(QString email, QString password);
    // Throws DbFailure 23505 when the address is taken.
    QCoro::Task<UserRecord> createUser(NewUser user);

    // Stamps a new invitation of a user who has not yet confirmed the address.
    QCoro::Task<> markInvitedAgain(QString userId);
    // An admin's new invitation of a user who has not joined: its data merged into the user's metadata.
    QCoro::Task<std::optional<UserRecord>> reinviteUser(QString userId, QJsonObject data);
    QCoro::Task<std::optional<UserRecord>> stampSignIn(QString userId);
    QCoro::Task<std::optional<UserRecord>> stampConfirmationSent(QString userId);
    // Confirms the address the user redeemed a link for, or, for an email change, moves to the new one.
    QCoro::Task<std::optional<UserRecord>> confirmAddress(QByteArray userId, bool emailChange);

    QCoro::Task<qint64> countUsers();
    // Newest first.
    QCoro::Task<QList<UserRecord>> listUsers(int limit, qint64 offset);
    QCoro::Task<std::optional<UserRecord>> updateUser(QString userId, UserChanges changes);
    // False when there was no such user.
    QCoro::Task<bool> deleteUser(QString userId);
    // Merges into the user's metadata and returns the size of the merged whole in bytes.
    QCoro::Task<qint64> mergeUserMetadata(QString userId, QJsonObject data);
    // False when the new password is the one the user has.
    QCoro::Task<bool> changePassword(QString userId, QString password);
    // The new address waits for its link to be redeemed.
    QCoro::Task<> requestEmailChange(QString userId, QString newEmail);

    QCoro::Task<std::optional<StoredRefreshToken>> refreshToken(QString presented);
    // Revokes the token and issues `next` in the same session.
    QCoro::Task<std::optional<RotatedSession>> rotateRefreshToken(QByteArray tokenId, QString next);
    QCoro::Task<> endSession(QByteArray sessionId);
    QCoro::Task<> endAllSessions(QString userId);
    // `currentSessionId` is the caller's own session, empty when its token names none.
    QCoro::Task<> endSessions(QString userId, SessionScope scope, QString currentSessionId);
    // After a new password: every other session ends and the password links still in the mail stop working.
    QCoro::Task<> endOtherAccess(QString userId, QString currentSessionId);

    QCoro::Task<SessionFacts> startSession(UserRecord user, QString refreshToken, QString amrMethod);
    QCoro::Task<bool> sessionExists(QString sessionId, QString userId);

    // Counts one send under each limit; the wait in seconds when any of them is used up, and then counts nothing.
    QCoro::Task<std::optional<qint64>> takeSendSlots(QList<SendLimit> limits);
    // Uncounts one send under each limit, for a send that never went out.
    QCoro::Task<> giveBackSendSlots(QList<SendLimit> limits);
    // Redeems the tokens of the types (a Postgres array literal) matching either digest, expired or not: they are
    // deleted, and the first is told.
    QCoro::Task<std::optional<RedeemedToken>> redeemToken(std::optional<QByteArray> tokenHash,
                                                          std::optional<QByteArray> otpHash, QByteArray types);
    // A password link for the address and its mail, written only when the address belongs to a user.
    QCoro::Task<> issueRecovery(QString email, IssuedLink link, QString subject, QString body, qint64 lifetimeSeconds);
    // Forgets send counters and one-time tokens a day after their end.
    QCoro::Task<> sweepStale();
    QCoro::Task<IssuedLink> issueLink(UserRecord user, QString type, QString redirectTo, QString publicUrl,
                                      qint64 lifetimeSeconds);
    // Returns the outbox id of the message.
    QCoro::Task<QString> queueMessage(QString channel, QString recipient, QString subject, QString body,
                                      QJsonObject meta);
    QCoro::Task<> queueMail(QString recipient, QString subject, QString body, QJsonObject meta);

private:
    explicit AuthStore(Transaction transaction);
    // Runs a statement whose select or returning list is userColumns() and reads the first row.
    QCoro::Task<std::optional<UserRecord>> readUser(PgStatement statement);
    QCoro::Task<QList<UserRecord>> readUsers(PgStatement statement);
    // The select list that readUser expects, for a row alias `u` of auth.users.
    [[nodiscard]] static QByteArray userColumns();
    // The stored form of a new password, for statements that set one.
    [[nodiscard]] static QByteArray hashPasswordSql(int parameter);
    [[nodiscard]] static UserRecord userFromRow(const PgResult &result, int row);

    Transaction m_transaction;
};

} // namespace korvan::gateway::auth
