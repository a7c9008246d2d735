// The service-role calls: user administration, invitations and links handed out without mail.
#include "auth/auth_mail.h"
#include "auth/auth_service.h"
#include "common/whole_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace korvan::gateway::auth {

using enum ErrorKind;

namespace {

// What a call is awaited with is a named local first: GCC 12 mishandles temporaries inside co_await expressions.

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Gives nullopt for anything but an object, so null, a list or a text counts like a missing field
// and raises no error. An empty object is still a value and gives "{}".
std::optional<QByteArray> optionalJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A value of another type, such as a number, counts like a missing one.
std::optional<QByteArray> optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional<QByteArray>(value.toString().toUtf8()) : std::nullopt;
}

// Refuses an id that is no UUID before it is used in a query, and returns it in the one form QUuid
// writes: lower case, with hyphens, without braces.
QString checkedUserId(const QString &id)
{
    const std::optional<QUuid> uuid = wholeUuid(id);
    if (!uuid)
        throw authError(AuthUserIdNotUuid);
    return uuid->toString(QUuid::WithoutBraces);
}

// Gives the length of the ban in seconds, or nullopt when the body has none as text. A text that
// can't be parsed is refused and not ignored, so a mistyped ban is not taken for no ban.
std::optional<qint64> banFrom(const QJsonObject &body)
{
    const QJsonValue value = body.value(QStringLiteral("ban_duration"));
    if (!value.isString())
        return std::nullopt;
    const std::optional<qint64> seconds = parseBanDuration(value.toString());
    if (!seconds)
        throw authError(AuthBadBanDuration);
    return seconds;
}

HttpResponse userResponse(const UserRecord &user)
{
    return HttpResponse::json(200, QJsonDocument(user.json));
}

} // namespace

// Checks the whole body before it opens the store, so a bad request never gets that far. The call
// is taken by value because the coroutine outlives its caller's expression; body refers into that
// copy and stays valid across each co_await.
QCoro::Task<HttpResponse> AuthService::adminCreateUser(Call call)
{
    requireAdmin(call);
    const QJsonObject &body = call.body;
    NewUser fresh;
    fresh.email = normalizeEmail(body.value(QStringLiteral("email")).toString());
    fresh.phone = body.value(QStringLiteral("phone")).toString().trimmed();
    // Either an email or a phone is enough. With neither, the answer is the one for an invalid
    // email.
    if (fresh.email.isEmpty() && fresh.phone.isEmpty())
        throw invalidEmail();
    if (!fresh.email.isEmpty() && !isValidEmail(fresh.email))
        throw invalidEmail();
    // Without a password the field stays unset, which differs from a password that fails the
    // check.
    if (body.value(QStringLiteral("password")).isString()) {
        fresh.password = body.value(QStringLiteral("password")).toString();
        requireAcceptablePassword(*fresh.password);
    }
    // toBool() gives false for anything but a JSON true, so the text "true" does not confirm the
    // address.
    fresh.confirmed = body.value(QStringLiteral("email_confirm")).toBool();
    fresh.userMetadata = body.value(QStringLiteral("user_metadata")).toObject();
    fresh.appMetadata = body.value(QStringLiteral("app_metadata")).toObject();
    if (body.value(QStringLiteral("role")).isString())
        fresh.role = body.value(QStringLiteral("role")).toString();
    // Here a missing ban and a ban of 0 seconds come to the same; adminUpdateUser keeps them
    // apart.
    fresh.banSeconds = banFrom(body).value_or(0);

    AuthStore store = co_await AuthStore::open(*m_context->pool);
    if (!fresh.email.isEmpty()) {
        const std::optional<UserRecord> taken = co_await store.userByEmail(fresh.email);
        if (taken)
            throw emailExists();
    }
    const UserRecord created = co_await store.createUser(fresh);
    // Answering only after the commit means that a 200 stands for a user that was really stored.
    co_await store.commit();
    co_return userResponse(created);
}

QCoro::Task<HttpResponse> AuthService::adminListUsers(Call call)
{
    requireAdmin(call);
    // toInt() gives 0 for a text that is no number, and qMax raises that and negative pages to 1.
    const int page = qMax(1, call.request.queryValue(u"page").toInt());
    // A size of 0, below 0 or not a number becomes 50; one above 1000 is cut to 1000. It is
    // therefore at least 1, which the division below needs.
    const int perPage = call.request.queryValue(u"per_page").toInt() > 0
                            ? qMin(1000, call.request.queryValue(u"per_page").toInt())
                            : 50;
    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const qint64 total = co_await store.countUsers();
    // Pages count from 1, so page 3 at 50 a page skips 100 users. The product is made in 64 bits
    // because a huge page number times 1000 would overflow an int.
    const QList<UserRecord> users = co_await store.listUsers(perPage, qint64(page - 1) * perPage);
    co_await store.commit();

    // Rounds up: 101 users at 50 a page give (101 + 49) / 50 = 3 pages. With no users the division
    // gives 0, raised to 1 so that the link to the last page names a real one.
    const qint64 lastPage = qMax<qint64>(1, (total + perPage - 1) / perPage);
    QJsonArray array;
    for (const UserRecord &user : users)
        array.append(user.json);
    HttpResponse response =
        HttpResponse::json(200, QJsonDocument(QJsonObject{{"users", array}, {"aud", "authenticated"}}));
    // The count of all users, not of those on this page, so that a client can work out the pages.
    response.setHeader("X-Total-Count", QByteArray::number(total));
    const auto pageLink = [&](qint64 number, const char *rel) {
        return "</admin/users?page=" + QByteArray::number(number) + "&per_page=" + QByteArray::number(perPage) +
               ">; rel=\"" + rel + "\"";
    };
    QByteArrayList links;
    // On the last page, or beyond it, there is no next link. For page 1 of 101 users at 50 a page,
    // the header names page 2 as next and page 3 as last.
    if (page < lastPage)
        links.append(pageLink(page + 1, "next"));
    links.append(pageLink(lastPage, "last"));
    response.setHeader("Link", links.join(", "));
    co_return response;
}

// A malformed id and an unknown one get different errors: the first is refused before the store is
// opened, the second after the lookup.
QCoro::Task<HttpResponse> AuthService::adminGetUser(Call call, QString id)
{
    requireAdmin(call);
    const QString userId = checkedUserId(id);
    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const std::optional<UserRecord> user = co_await store.userById(userId);
    if (!user)
        throw userNotFound();
    co_await store.commit();
    co_return userResponse(*user);
}

// Changes just what the body brings in the expected type; a field of another type is passed on as
// nullopt, like a missing one. The email, password and ban are checked before the store is opened.
QCoro::Task<HttpResponse> AuthService::adminUpdateUser(Call call, QString id)
{
    requireAdmin(call);
    const QString userId = checkedUserId(id);
    const QJsonObject &body = call.body;
    std::optional<QByteArray> email;
    if (body.value(QStringLiteral("email")).isString()) {
        const QString normalized = normalizeEmail(body.value(QStringLiteral("email")).toString());
        if (!isValidEmail(normalized))
            throw invalidEmail();
        email = utf8(normalized);
    }
    const std::optional<QByteArray> password = optionalText(body.value(QStringLiteral("password")));
    if (password)
        requireAcceptablePassword(QString::fromUtf8(*password));
    // Kept as a JSON value because three cases matter: true, false and not given. toBool() alone
    // would turn a missing field into false.
    const QJsonValue confirm = body.value(QStringLiteral("email_confirm"));
    const std::optional<qint64> ban = banFrom(body);

    AuthStore store = co_await AuthStore::open(*m_context->pool);
    // The values are given by position and all eight have the same type, so two that are swapped
    // would still compile. Their order must follow the fields of UserChanges.
    UserChanges changes{email,
                        password,
                        confirm.isBool() ? std::optional<QByteArray>(confirm.toBool() ? "true" : "false")
                                         : std::nullopt,
                        optionalJson(body.value(QStringLiteral("user_metadata"))),
                        optionalJson(body.value(QStringLiteral("app_metadata"))),
                        optionalText(body.value(QStringLiteral("role"))),
                        optionalText(body.value(QStringLiteral("phone"))),
                        ban ? std::optional<QByteArray>(QByteArray::number(*ban)) : std::nullopt};
    // No user with this id gives nullopt, and the throw then leaves before the commit.
    const std::optional<UserRecord> user = co_await store.updateUser(userId, std::move(changes));
    if (!user)
        throw userNotFound();
    // A missing ban and one of 0 both leave the sessions alone. The sessions end through the same
    // store and before the same commit as the ban itself.
    if (ban.value_or(0) > 0) {
        // A ban ends the sessions at once, not when their tokens run out.
        co_await store.endAllSessions(userId);
    }
    co_await store.commit();
    co_return userResponse(*user);
}

QCoro::Task<HttpResponse> AuthService::adminDeleteUser(Call call, QString id)
{
    requireAdmin(call);
    AuthStore store = co_await AuthStore::open(*m_context->pool);
    const QString userId = checkedUserId(id);
    // A false result means there was nobody to delete, so deleting the same user a second time
    // answers that the user was not found.
    if (!co_await store.deleteUser(userId))
        throw userNotFound();
    co_await store.commit();
    co_return HttpResponse::json(200, QByteArray("{}"));
}

// Invites an address that is new or was not yet confirmed; a confirmed one is refused as taken. In
// both accepted cases the user comes first and the link is then made for that user.
QCoro::Task<HttpResponse> AuthService::invite(Call call)
{
    requireAdmin(call);
    const QString email = normalizeEmail(call.body.value(QStringLiteral("email")).toString());
    if (!isValidEmail(email))
        throw invalidEmail();
    // Becomes the user's metadata; a missing or non-object value gives an empty object.
    const QJsonObject data = call.body.value(QStringLiteral("data")).toObject();
    const QString redirectTo = redirectFor(call);

    AuthStore store = co_await AuthStore::open(*m_context->pool);
    std::optional<UserRecord> user = co_await store.userByEmail(email);
    if (user && user->confirmed)
        throw emailExists();
    if (user) {
        // Someone invited but not yet joined may be invited again; the old link stops working.
        user = co_await store.reinviteUser(user->id, data);
    } else {
        NewUser fresh;
        fresh.email = email;
        fresh.invited = true;
        fresh.userMetadata = data;
        user = co_await store.createUser(fresh);
    }
    const QString type = QStringLiteral("invite");
    // Comes before the commit, so if it throws, neither a new user nor a renewed invitation is
    // committed.
    co_await mailLink(store, m_settings, *user, type, redirectTo, email);
    co_await store.commit();
    co_return userResponse(*user);
}

// Makes the same kind of link as the mails carry, but returns it to the caller, who has to deliver
// it. A sign-up or an invitation creates the user when needed; a magic link or a recovery needs
// one that exists.
QCoro::Task<HttpResponse> AuthService::generateLink(Call call)
{
    requireAdmin(call);
    const QJsonObject &body = call.body;
    const QString type = body.value(QStringLiteral("type")).toString();
    const QString email = normalizeEmail(body.value(QStringLiteral("email")).toString());
    if (type != u"signup" && type != u"invite" && type != u"magiclink" && type != u"recovery")
        throw authError(AuthBadLinkType);
    if (!isValidEmail(email))
        throw invalidEmail();
    const QString redirectTo = redirectFor(call);

    AuthStore store = co_await AuthStore::open(*m_context->pool);
    std::optional<UserRecord> user = co_await store.userByEmail(email);
    if ((type == u"magiclink" || type == u"recovery") && !user)
        throw authError(AuthLinkUserNotFound);
    // An unconfirmed user passes and gets a new link. The password and data of the body are then
    // not used, as they are read only for a user created below.
    if ((type == u"signup" || type == u"invite") && user && user->confirmed)
        throw emailExists();
    // Only signup and invite can arrive here without a user, since the other two types were
    // refused above.
    if (!user) {
        NewUser fresh;
        fresh.email = email;
        fresh.invited = type == u"invite";
        fresh.confirmationSent = type == u"signup";
        fresh.userMetadata = body.value(QStringLiteral("data")).toObject();
        if (type == u"signup") {
            // A sign-up needs a password: a missing one becomes an empty text and goes through the
            // same check. An invitation leaves the field unset.
            fresh.password = body.value(QStringLiteral("password")).toString();
            requireAcceptablePassword(*fresh.password);
        }
        user = co_await store.createUser(fresh);
    }
    const IssuedLink link =
        co_await store.issueLink(*user, type, redirectTo, m_settings.publicUrl, m_settings.linkSeconds);
    // The link is stored for good before it is handed out.
    co_await store.commit();
    // The answer is the user's own JSON with the link's fields added beside it at the top level,
    // not nested.
    QJsonObject answer = user->json;
    answer.insert(QStringLiteral("action_link"), link.actionLink);
    answer.insert(QStringLiteral("email_otp"), link.otp);
    answer.insert(QStringLiteral("hashed_token"), link.token);
    answer.insert(QStringLiteral("verification_type"), type);
    answer.insert(QStringLiteral("redirect_to"), redirectTo);
    co_return HttpResponse::json(200, QJsonDocument(answer));
}

} // namespace korvan::gateway::auth
