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

// A fresh link of the type, not yet stored: its secret, its typed code and the address that redeems it.
[[nodiscard]] IssuedLink newLink(const QString &type, const QString &redirectTo, const QString &publicUrl);

// The auth tables, inside one transaction under the auth service's own role. Every value is bound; the
// password only ever travels as a parameter of crypt().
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
    // Runs a statement whose select or returning list is userColumns() and reads the first row.
    QCoro::Task<std::optional<UserRecord>> readUser(PgStatement statement);

    QCoro::Task<QList<UserRecord>> readUsers(PgStatement statement);
    // Throws DbFailure 23505 when the address is taken.
    QCoro::Task<UserRecord> createUser(NewUser user);

    // Stamps a new invitation of a user who has not yet confirmed the address.
    QCoro::Task<> markInvitedAgain(QString userId);

    QCoro::Task<SessionFacts> startSession(UserRecord user, QString refreshToken, QString amrMethod);
    QCoro::Task<bool> sessionExists(QString sessionId, QString userId);

    // Counts one send under each limit; the wait in seconds when any of them is used up.
    QCoro::Task<std::optional<qint64>> takeSendSlots(QList<SendLimit> limits);
    QCoro::Task<IssuedLink> issueLink(UserRecord user, QString type, QString redirectTo, QString publicUrl,
                                      qint64 lifetimeSeconds);
    // Returns the outbox id of the message.
    QCoro::Task<QString> queueMessage(QString channel, QString recipient, QString subject, QString body,
                                      QJsonObject meta);
    QCoro::Task<> queueMail(QString recipient, QString subject, QString body, QJsonObject meta);

    // The select list that readUser expects, for a row alias `u` of auth.users.
    [[nodiscard]] static QByteArray userColumns();
    // The stored form of a new password, for statements that set one.
    [[nodiscard]] static QByteArray hashPasswordSql(int parameter);

private:
    explicit AuthStore(Transaction transaction);
    [[nodiscard]] static UserRecord userFromRow(const PgResult &result, int row);

    Transaction m_transaction;
};

} // namespace korvan::gateway::auth
