// Text cut short by a NUL on its way to the database: an address, a password, a phone number or a token with a NUL
// (or an address or a phone number with any other control character or one that shows nothing, a staff member's
// name with a line break, an id with a tail), sent with nothing but the publishable key, a user's own session or
// the service's key. Each is refused naming the field, before anything is counted, stored or mailed, and an
// address locked by wrong passwords stays locked.
#include "second_gateway.h"
#include "stack_client.h"
#include "superuser_session.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace korvan::gateway::testing;

namespace {

// Who sends the row's request: anyone with the publishable key, a signed-in user, a shop's owner or the service.
enum class Who { Anyone, Member, Owner, Service };

// What the suite's rows aim at: an address locked by wrong passwords, a signed-in user and a shop's owner.
struct Scene
{
    TestUser locked;
    TestUser member;
    TestTenant owner;
};

struct Row
{
    const char *name;
    Who who;
    QByteArray method;
    QString target; // below the gateway's address
    std::function<QJsonObject(const Scene &)> body;
    QByteArray namedBy; // the words of the refusal that name the field
};

// A failed row is named by what it tries.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

QString withNul(const QString &before, const QString &after)
{
    return before + QChar(0) + after;
}

// A fresh address's local part: what the database kept of "<local>\0@c.test".
QString freshLocalPart()
{
    return uniqueEmail(QStringLiteral("cut")).section(u'@', 0, 0);
}

// The password of the locked address and of every account made here.
const QString kPassword = QStringLiteral("a-good-password");

// A sign-up whose address holds a character that shows nothing where the address is read.
Row signUpWithInvisible(const char *name, char16_t invisible)
{
    return {name,
            Who::Anyone,
            "POST",
            "/auth/v1/signup",
            [invisible](const Scene &) {
                return QJsonObject{{"email", freshLocalPart() + QChar(invisible) + "@c.test"}, {"password", kPassword}};
            },
            "email cannot contain format characters or line separators"};
}

// An invitation whose member's name or job title holds a control character.
Row inviteWith(const char *name, const char *field, const QString &text, const char *namedBy)
{
    return {name,
            Who::Owner,
            "POST",
            "/functions/v1/invite_staff",
            [field, text](const Scene &) {
                QJsonObject body{{"email", uniqueEmail(QStringLiteral("cut-staff"))}, {"name", "Anna"}};
                body.insert(QLatin1String(field), text);
                return body;
            },
            namedBy};
}

// Not a uuid and nothing more: the database would refuse the whole id.
const QString kUserIdWithATail = QStringLiteral("/auth/v1/admin/users/3f1c2a4e-9b7d-4e21-8a6f-0c5d2e7b9a14");

const Row kRows[] = {
    {"SignInPastTheLockout", Who::Anyone, "POST", "/auth/v1/token?grant_type=password",
     [](const Scene &s) {
         return QJsonObject{{"email", withNul(s.locked.email, "x")}, {"password", s.locked.password}};
     },
     "email cannot contain a NUL character"},
    {"SignInWithATailAfterThePassword", Who::Anyone, "POST", "/auth/v1/token?grant_type=password",
     [](const Scene &s) {
         return QJsonObject{{"email", s.member.email}, {"password", withNul(s.member.password, "anything")}};
     },
     "password cannot contain a NUL character"},
    {"SignUpWithACutPassword", Who::Anyone, "POST", "/auth/v1/signup",
     [](const Scene &) {
         return QJsonObject{{"email", uniqueEmail(QStringLiteral("cut-password"))},
                            {"password", withNul("ab", "cdefgh")}};
     },
     "password cannot contain a NUL character"},
    {"SignUpWithACutAddress", Who::Anyone, "POST", "/auth/v1/signup",
     [](const Scene &) {
         return QJsonObject{{"email", withNul(freshLocalPart(), "@c.test")}, {"password", kPassword}};
     },
     "email cannot contain a NUL character"},
    {"SignUpWithAControlCharacterInTheAddress", Who::Anyone, "POST", "/auth/v1/signup",
     [](const Scene &) {
         return QJsonObject{{"email", freshLocalPart() + QChar(1) + "@c.test"}, {"password", kPassword}};
     },
     "email cannot contain control characters"},
    {"RecoveryPastTheInterval", Who::Anyone, "POST", "/auth/v1/recover",
     [](const Scene &s) {
         return QJsonObject{{"email", withNul(s.locked.email, "1")}};
     },
     "email cannot contain a NUL character"},
    {"RefreshWithATailAfterTheToken", Who::Anyone, "POST", "/auth/v1/token?grant_type=refresh_token",
     [](const Scene &s) {
         return QJsonObject{{"refresh_token", withNul(s.member.refreshToken, "x")}};
     },
     "refresh_token cannot contain a NUL character"},
    {"VerifyWithACutCode", Who::Anyone, "POST", "/auth/v1/verify",
     [](const Scene &s) {
         return QJsonObject{{"type", "recovery"}, {"email", s.locked.email}, {"token", withNul("123456", "")}};
     },
     "token cannot contain a NUL character"},
    {"VerifyALinkWithACutToken", Who::Anyone, "GET", "/auth/v1/verify?type=recovery&token=abc%00def",
     [](const Scene &) { return QJsonObject(); }, "token cannot contain a NUL character"},
    {"ChangeToACutAddress", Who::Member, "PUT", "/auth/v1/user",
     [](const Scene &) {
         return QJsonObject{{"email", withNul(freshLocalPart(), "@c.test")}};
     },
     "email cannot contain a NUL character"},
    {"ChangeToACutPassword", Who::Member, "PUT", "/auth/v1/user",
     [](const Scene &) {
         return QJsonObject{{"password", withNul("ab", "cdefgh")}};
     },
     "password cannot contain a NUL character"},
    {"CutUserMetadata", Who::Member, "PUT", "/auth/v1/user",
     [](const Scene &) {
         return QJsonObject{{"data", QJsonObject{{"nick", withNul("a", "b")}}}};
     },
     "data cannot contain a NUL character"},
    {"AdminUserWithAControlCharacterInThePhone", Who::Service, "POST", "/auth/v1/admin/users",
     [](const Scene &) {
         return QJsonObject{{"email", uniqueEmail(QStringLiteral("cut-phone"))},
                            {"password", kPassword},
                            {"phone", QStringLiteral("+39333") + QChar(0x7f) + "1234567"}};
     },
     "phone cannot contain control characters"},
    {"AdminLinkForACutAddress", Who::Service, "POST", "/auth/v1/admin/generate_link",
     [](const Scene &s) {
         return QJsonObject{{"type", "magiclink"}, {"email", withNul(s.locked.email, "x")}};
     },
     "email cannot contain a NUL character"},
    {"InviteACutAddress", Who::Owner, "POST", "/functions/v1/invite_staff",
     [](const Scene &) {
         return QJsonObject{{"email", withNul(freshLocalPart(), "@c.test")}, {"name", "Taglio"}};
     },
     "«email»"},
    {"InviteWithACutName", Who::Owner, "POST", "/functions/v1/invite_staff",
     [](const Scene &) {
         return QJsonObject{{"email", uniqueEmail(QStringLiteral("cut-name"))}, {"name", withNul("Anna", "x")}};
     },
     "«name»"},
    signUpWithInvisible("SignUpWithAZeroWidthSpaceInTheAddress", u'\u200b'),
    signUpWithInvisible("SignUpWithADirectionOverrideInTheAddress", u'\u202e'),
    signUpWithInvisible("SignUpWithALineSeparatorInTheAddress", u'\u2028'),
    signUpWithInvisible("SignUpWithAByteOrderMarkInTheAddress", u'\ufeff'),
    {"AdminReadOfAUserIdWithATail", Who::Service, "GET", kUserIdWithATail + "x",
     [](const Scene &) { return QJsonObject(); }, "user_id must be an UUID"},
    {"AdminChangeOfAUserIdWithANulTail", Who::Service, "PUT", kUserIdWithATail + "%00",
     [](const Scene &) {
         return QJsonObject{{"user_metadata", QJsonObject{{"nick", "x"}}}};
     },
     "user_id must be an UUID"},
    {"AdminDeleteOfAUserIdWithATail", Who::Service, "DELETE", kUserIdWithATail + "-0000",
     [](const Scene &) { return QJsonObject(); }, "user_id must be an UUID"},
    inviteWith("InviteWithALineBreakInTheName", "name", "Anna\nTitolare", "nome"),
    inviteWith("InviteWithAnEscapeInTheName", "name", "Anna\x1b[2J", "nome"),
    inviteWith("InviteWithALineBreakInTheJobTitle", "job_title", "Cassa\r\nTitolare", "qualifica"),
    inviteWith("InviteMemberIdWithATail", "id", "3f1c2a4e-9b7d-4e21-8a6f-0c5d2e7b9a14x", "collaboratore"),
    {"MailWithACutHtml", Who::Owner, "POST", "/functions/v1/send-email",
     [](const Scene &) {
         return QJsonObject{{"to", uniqueEmail(QStringLiteral("cut-mail"))},
                            {"subject", "Ordine"},
                            {"html", withNul("<p>Pronto", "</p>")}};
     },
     "«html»"},
    {"WhatsAppWithACutMessage", Who::Owner, "POST", "/functions/v1/send-whatsapp",
     [](const Scene &) {
         return QJsonObject{{"phone", "+39 392 1234567"}, {"message", withNul("Pronto", " domani")}};
     },
     "«message»"},
    {"InviteWithAControlCharacterInThePhone", Who::Owner, "POST", "/functions/v1/invite_staff",
     [](const Scene &) {
         return QJsonObject{{"email", uniqueEmail(QStringLiteral("cut-phone"))},
                            {"name", "Anna"},
                            {"phone_number", QStringLiteral("333") + QChar(0x1b) + "1234567"}};
     },
     "telefono"},
};

class NulText : public ::testing::TestWithParam<Row>
{
public:
    static void SetUpTestSuite()
    {
        const std::optional<StackFacts> found = findStack();
        if (!found)
            return;
        // Past three attempts an address is locked for the hour; the client itself is never held.
        s_gateway = std::make_unique<SecondGateway>(*found, QHash<QString, QString>{
                                                                {"KORVAN_AUTH_ADDRESS_ATTEMPTS", "3"},
                                                                {"KORVAN_AUTH_ATTEMPT_WINDOW_SECONDS", "3600"},
                                                                {"KORVAN_AUTH_CLIENT_ATTEMPTS", "100000"},
                                                                {"KORVAN_AUTH_CLIENT_SIGNUPS_PER_MINUTE", "100000"},
                                                                {"KORVAN_AUTH_CLIENT_RECOVERIES_PER_MINUTE", "100000"},
                                                            });
        if (!s_gateway->running())
            return;
        const StackAdmin admin(*s_gateway->env());
        s_scene = std::make_unique<Scene>(Scene{
            admin.createSignedInUser(uniqueEmail(QStringLiteral("locked")), kPassword),
            admin.createSignedInUser(uniqueEmail(QStringLiteral("member")), kPassword),
            admin.createTenant(QStringLiteral("cut-owner")),
        });
        for (int i = 0; i < 4; ++i)
            signIn(s_scene->locked.email, QStringLiteral("a-wrong-password"));
    }

    static void TearDownTestSuite()
    {
        s_scene.reset();
        s_gateway.reset();
    }

protected:
    void SetUp() override
    {
        KORVAN_USE_STACK(env);
        ASSERT_TRUE(s_gateway && s_gateway->running()) << "the second gateway did not start";
        ASSERT_TRUE(s_scene);
        m_env = *s_gateway->env();
        m_db = std::make_unique<SuperuserSession>(env);
        ASSERT_TRUE(m_db->isOpen());
        ASSERT_EQ(signIn(s_scene->locked.email, s_scene->locked.password).status, 429) << "the address is not locked";
    }

    static Reply signIn(const QString &email, const QString &password)
    {
        const QJsonObject body{{"email", email}, {"password", password}};
        return send("POST", s_gateway->url() + QStringLiteral("/auth/v1/token?grant_type=password"),
                    headers(Who::Anyone), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    static Headers headers(Who who)
    {
        const StackFacts &env = *s_gateway->env();
        const QByteArray key = who == Who::Service ? env.serviceKey : env.publishableKey;
        const QByteArray token = who == Who::Member  ? s_scene->member.accessToken
                                 : who == Who::Owner ? s_scene->owner.user.accessToken
                                                     : key;
        return {{"apikey", key}, {"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    }

    // The newest transaction so far: rows written after it carry a later one.
    qint64 lastTransaction() { return m_db->query("select txid_current() % 4294967296")[0][0].toLongLong(); }

    // Rows of the accounts, their sessions, links and send counters, the outbox and the staff written since.
    int rowsWrittenSince(qint64 transaction)
    {
        return m_db
            ->query("select (select count(*) from auth.users where xmin::text::bigint > $1)"
                    " + (select count(*) from auth.sessions where xmin::text::bigint > $1)"
                    " + (select count(*) from auth.refresh_tokens where xmin::text::bigint > $1)"
                    " + (select count(*) from auth.one_time_tokens where xmin::text::bigint > $1)"
                    " + (select count(*) from auth.send_limits where xmin::text::bigint > $1)"
                    " + (select count(*) from outbox.messages where xmin::text::bigint > $1)"
                    " + (select count(*) from public.staff_members where xmin::text::bigint > $1)"
                    " + (select count(*) from public.staff_in_stores where xmin::text::bigint > $1)",
                    {QString::number(transaction)})[0][0]
            .toInt();
    }

    inline static std::unique_ptr<SecondGateway> s_gateway;
    inline static std::unique_ptr<Scene> s_scene;
    StackFacts m_env;
    std::unique_ptr<SuperuserSession> m_db;
};

TEST_P(NulText, IsRefusedNamingTheFieldWithNothingStoredOrMailedAndTheLockoutHolding)
{
    const Row &row = GetParam();
    const qint64 before = lastTransaction();
    const QJsonObject body = row.body(*s_scene);
    const Reply reply = send(row.method, m_env.url + row.target, headers(row.who),
                             body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    EXPECT_EQ(reply.status, 400) << reply.body.constData();
    EXPECT_TRUE(reply.body.contains(row.namedBy)) << reply.body.constData();
    EXPECT_EQ(rowsWrittenSince(before), 0);
    EXPECT_EQ(signIn(s_scene->locked.email, s_scene->locked.password).status, 429);
}

// Past the sign-in service and the functions, a NUL in any other text meant for the database as a statement's
// parameter is refused whole before it is sent, rather than cut: a listing under "x\0y" is not one under "x".
TEST_F(NulText, AnyOtherTextIsRefusedWholeBeforeTheDatabase)
{
    const QJsonObject body{{"prefix", withNul("x", "y")}};
    const Reply reply = send("POST", m_env.url + QStringLiteral("/storage/v1/object/list/company_logos"),
                             headers(Who::Member), QJsonDocument(body).toJson(QJsonDocument::Compact));
    EXPECT_EQ(reply.status, 400) << reply.body.constData();
    EXPECT_TRUE(reply.body.contains("0x00")) << reply.body.constData();
}

INSTANTIATE_TEST_SUITE_P(Requests, NulText, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &asked) { return std::string(asked.param.name); });

} // namespace
