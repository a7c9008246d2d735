/*
 * Runs the email and WhatsApp senders against a local HTTP server with canned replies, and checks
 * both what they return and what they put on the wire. Tables of cases feed one shared helper,
 * which starts a server per case, aims a client at it or at a closed port, calls the sender and
 * compares the whole response struct. Separate tests fix the request path and the exact body, and
 * a last one covers how a reply value becomes an optional JSON object. The Italian sentences are
 * part of the contract: rewording one in a service breaks its case here.
 */
#include "canned_http_server.h"
#include "core/messaging/email_service.h"
#include "core/messaging/message_function.h"
#include "core/messaging/whatsapp_service.h"

#include <supabase/client.h>

#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::CannedHttpServer;
using Reply = CannedHttpServer::Reply;

std::shared_ptr<supabase::Client> clientFor(const QUrl &url)
{
    supabase::ClientOptions options;
    // Requests are counted per server, so a token refresh going to the same URL would upset the
    // counts.
    options.autoRefreshToken = false;
    // Bounds the blocking wait in the tests: a request that gets no answer ends as an error after
    // three seconds instead of hanging the run.
    options.requestTimeout = std::chrono::milliseconds(3000);
    return std::make_shared<supabase::Client>(url, u"publishable"_s, options);
}

// A port nothing listens on: the function cannot be reached at all.
QUrl closedPort()
{
    // Listening without naming a port lets the system pick a free one; closing the probe then
    // leaves an address where a connection is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Read before close(), because a closed server reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(u"http://127.0.0.1:%1"_s.arg(port));
}

// Leaves the content type at the default of Reply, so the cases that need a plain text answer
// build their Reply by hand.
Reply json(int status, QByteArray body, QByteArray reason = "OK")
{
    return {.status = status, .reason = std::move(reason), .body = std::move(body)};
}

// Sends one case against its canned answer (or a closed port) and compares the whole response; a case
// that fixes only the error's beginning compares the rest.
template<typename Case, typename Send>
void expectOutcome(const Case &c, Send send)
{
    // The server starts even for a case without a reply. It is then never addressed, which is why
    // such a case must have calls set to false.
    CannedHttpServer server(c.reply.value_or(Reply()));
    auto got = send(clientFor(c.reply ? server.url() : closedPort()));
    // Zero requests covers two situations: input refused before anything is sent, and a server
    // that cannot be reached.
    EXPECT_EQ(server.requests().size(), c.calls ? 1 : 0);
    if (!c.errorStart.isEmpty()) {
        EXPECT_TRUE(got.error.value_or(QString()).startsWith(c.errorStart)) << got.error.value_or(u"-"_s).toStdString();
        // Clearing the error once its beginning has matched lets the comparison below cover the
        // other fields. A case with errorStart must therefore leave error unset in expected, or it
        // fails.
        got.error.reset();
    }
    EXPECT_EQ(got, c.expected) << got.error.value_or(u"-"_s).toStdString();
}

// One row of the email table, filled by position, so a field added in the middle shifts the values
// after it in each row. The last field has a default and most rows omit it. The shared helper
// reads reply, calls, expected and errorStart by name, so the WhatsApp row has to keep those names
// too.
struct EmailCase
{
    const char *name;
    std::optional<Reply> reply; // none: no server at that address
    QString to;
    QString subject;
    QString text;
    std::optional<QString> html;
    // Whether the request should reach the canned server.
    bool calls;
    EmailResponse expected;
    QString errorStart = {}; // when set, only the error's beginning is fixed
};

// Blank input is refused without a request: the address first, then a blank subject, or a blank
// text without usable html. From the address check on, the response carries the trimmed address,
// so " mario@rossi " comes back as "mario@rossi" next to its error. Html alone is enough content,
// but html of spaces counts as none.
TEST(EmailService, EveryOutcomeEndsInTheSentenceTheCallerShows)
{
    const EmailCase cases[] = {
        {"address missing",
         json(200, "{}"),
         u"  "_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         false,
         {.error = u"Indirizzo email del cliente mancante."_s}},
        {"address trimmed, no full stop after the at sign",
         json(200, "{}"),
         u" mario@rossi "_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         false,
         {.to = u"mario@rossi"_s, .error = u"Indirizzo email non valido: mario@rossi"_s}},
        {"text empty, no html",
         json(200, "{}"),
         u"a@b.it"_s,
         u"Oggetto"_s,
         u" "_s,
         {},
         false,
         {.to = u"a@b.it"_s, .error = u"Oggetto o contenuto email mancanti."_s}},
        {"text empty, blank html",
         json(200, "{}"),
         u"a@b.it"_s,
         u"Oggetto"_s,
         u""_s,
         u"  "_s,
         false,
         {.to = u"a@b.it"_s, .error = u"Oggetto o contenuto email mancanti."_s}},
        {"subject empty",
         json(200, "{}"),
         u"a@b.it"_s,
         u" "_s,
         u"Testo"_s,
         {},
         false,
         {.to = u"a@b.it"_s, .error = u"Oggetto o contenuto email mancanti."_s}},
        {"sent",
         json(200, R"({"success":true,"to":"a@b.it","messageId":"outbox-7"})"),
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         true,
         {.success = true, .to = u"a@b.it"_s, .messageId = u"outbox-7"_s}},
        {"sent with html only",
         json(200, R"({"success":true})"),
         u"a@b.it"_s,
         u"Oggetto"_s,
         u""_s,
         u"<b>x</b>"_s,
         true,
         {.success = true}},
        {"answer without data",
         {{.contentType = "text/plain", .body = "ok"}},
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         true,
         {.success = true, .to = u"a@b.it"_s}},
        {"refused with the function's error",
         json(400, R"({"success":false,"error":"quota"})", "Bad Request"),
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         true,
         {.to = u"a@b.it"_s, .error = u"quota"_s}},
        {"refused with data but no error",
         json(429, R"({"to":"x@y.it"})", ""),
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         true,
         {.to = u"x@y.it"_s, .error = u"Errore invio email."_s}},
        {"refused, no details, no reason phrase",
         {{.status = 502, .reason = "", .contentType = "text/plain"}},
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         true,
         {.to = u"a@b.it"_s, .error = u"Errore di comunicazione con il server email (502)."_s}},
        {"refused, no details, a reason phrase",
         {{.status = 502, .reason = "Bad Gateway", .contentType = "text/plain"}},
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         true,
         {.to = u"a@b.it"_s, .error = u"Bad Gateway"_s}},
        {"answer of the wrong types",
         json(200, R"({"success":"yes"})"),
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         true,
         {.to = u"a@b.it"_s},
         u"Impossibile contattare il servizio email: "_s},
        {"unreachable",
         std::nullopt,
         u"a@b.it"_s,
         u"Oggetto"_s,
         u"Testo"_s,
         {},
         false,
         {.to = u"a@b.it"_s},
         u"Impossibile contattare il servizio email: "_s},
    };
    for (const EmailCase &c : cases) {
        // Puts the row's name into each failure message, since the checks sit in a shared helper
        // whose line alone would not tell the rows apart.
        SCOPED_TRACE(c.name);
        expectOutcome(c, [&c](const std::shared_ptr<supabase::Client> &client) {
            // The temporary service lives until the end of the full expression, and waitFor blocks
            // inside it, so the coroutine never outlives the object it runs on.
            return QCoro::waitFor(EmailService(client).sendEmail(c.to, c.subject, c.text, c.html));
        });
    }
}

// Bodies are compared as raw text, so the key order counts as well as the values. In the first
// call the blank html is left out altogether; in the second the empty text is still sent as "" and
// the trimmed html comes last. The account value does not come from the caller.
TEST(EmailService, SendsTheTrimmedFieldsInTheirOrderAndHtmlOnlyWhenGiven)
{
    CannedHttpServer server(json(200, R"({"success":true})"));
    const EmailService service(clientFor(server.url()));
    (void)QCoro::waitFor(service.sendEmail(u" a@b.it "_s, u" Ordine "_s, u" Arrivato "_s, u"  "_s));
    (void)QCoro::waitFor(service.sendEmail(u"a@b.it"_s, u"Ordine"_s, u""_s, u" <p>x</p> "_s));
    // Fatal on purpose: the lines below index into the list of requests.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].path(), "/functions/v1/send-email");
    EXPECT_EQ(server.requests()[0].body, R"({"to":"a@b.it","subject":"Ordine","text":"Arrivato","account":"ordini"})");
    EXPECT_EQ(server.requests()[1].body,
              R"({"to":"a@b.it","subject":"Ordine","text":"","account":"ordini","html":"<p>x</p>"})");
}

// Same role as the email row, without subject and html; the shared helper finds its four fields
// here under the same names.
struct WhatsAppCase
{
    const char *name;
    std::optional<Reply> reply;
    QString phone;
    QString message;
    bool calls;
    WhatsAppResponse expected;
    QString errorStart = {};
};

// Only a blank number or a blank message is refused locally. A number such as "12" is sent, and
// the refusal comes from the function. On success the details are those of the answer: "333 123
// 4567" goes out and 393331234567 comes back. A 200 that says the number does not exist gives
// neither success nor an error, so the caller has to look at the flags. An empty plain text answer
// still counts as sent.
TEST(WhatsAppService, EveryOutcomeEndsInTheSentenceTheCallerShows)
{
    const WhatsAppCase cases[] = {
        {"number missing", json(200, "{}"), u" "_s, u"Ciao"_s, false, {.error = u"Numero di telefono mancante."_s}},
        {"message empty",
         json(200, "{}"),
         u"3331234567"_s,
         u"  "_s,
         false,
         {.error = u"Il messaggio non può essere vuoto."_s}},
        {"sent",
         json(200, R"({"success":true,"exists":true,"phone":"393331234567","chatId":"393331234567@c.us",
                              "session":"korvan","messageId":"outbox-9"})"),
         u"333 123 4567"_s,
         u"Ciao"_s,
         true,
         {.success = true,
          .exists = true,
          .phone = u"393331234567"_s,
          .chatId = u"393331234567@c.us"_s,
          .session = u"korvan"_s,
          .messageId = u"outbox-9"_s}},
        {"not on WhatsApp", json(200, R"({"success":false,"exists":false})"), u"3331234567"_s, u"Ciao"_s, true, {}},
        {"answer without data",
         {{.contentType = "text/plain", .body = ""}},
         u"3331234567"_s,
         u"Ciao"_s,
         true,
         {.success = true}},
        {"invalid number refused by the function",
         json(400, R"({"success":false,"exists":false,"error":"Numero di telefono non valido: 12"})", "Bad Request"),
         u"12"_s,
         u"Ciao"_s,
         true,
         {.error = u"Numero di telefono non valido: 12"_s}},
        {"refused with data but no error",
         json(500, R"({"phone":"12"})", ""),
         u"12"_s,
         u"Ciao"_s,
         true,
         {.phone = u"12"_s, .error = u"Errore invio WhatsApp."_s}},
        {"refused, no details, no reason phrase",
         {{.status = 502, .reason = "", .contentType = "text/plain"}},
         u"3331234567"_s,
         u"Ciao"_s,
         true,
         {.error = u"Errore di comunicazione con il server (502)."_s}},
        {"answer of the wrong types",
         json(200, R"({"exists":"no"})"),
         u"3331234567"_s,
         u"Ciao"_s,
         true,
         {},
         u"Impossibile contattare il servizio WhatsApp: "_s},
        {"unreachable",
         std::nullopt,
         u"3331234567"_s,
         u"Ciao"_s,
         false,
         {},
         u"Impossibile contattare il servizio WhatsApp: "_s},
    };
    for (const WhatsAppCase &c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(c, [&c](const std::shared_ptr<supabase::Client> &client) {
            return QCoro::waitFor(WhatsAppService(client).sendMessage(c.phone, c.message));
        });
    }
}

// Trimming touches only the ends: the plus sign and the inner spaces of the number survive. The
// link preview is switched off in the body without the caller asking for it.
TEST(WhatsAppService, SendsTheNumberAsGivenWithoutLinkPreview)
{
    CannedHttpServer server(json(200, R"({"success":true})"));
    const WhatsAppService service(clientFor(server.url()));
    (void)QCoro::waitFor(service.sendMessage(u" +39 333 1234567 "_s, u" Pronto "_s));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.lastRequest().path(), "/functions/v1/send-whatsapp");
    EXPECT_EQ(server.lastRequest().body, R"({"phone":"+39 333 1234567","message":"Pronto","linkPreview":false})");
}

// An object passes through unchanged and a string is parsed as JSON. "[1]" parses but holds an
// array, "ok" does not parse and 42 is neither object nor string, so all three give no value
// instead of an empty object.
TEST(MessageFunction, ReadsAMapOrATextHoldingOneAndNothingElse)
{
    EXPECT_EQ(replyData(QJsonObject{{"a", 1}}), QJsonObject({{"a", 1}}));
    EXPECT_EQ(replyData(QJsonValue(u"{\"a\":1}"_s)), QJsonObject({{"a", 1}}));
    EXPECT_EQ(replyData(QJsonValue(u"[1]"_s)), std::nullopt);
    EXPECT_EQ(replyData(QJsonValue(u"ok"_s)), std::nullopt);
    EXPECT_EQ(replyData(QJsonValue(42)), std::nullopt);
}

} // namespace
} // namespace korvan
