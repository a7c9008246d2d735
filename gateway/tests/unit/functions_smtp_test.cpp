/*
 * Tests how outgoing mail is put together and which SMTP settings are usable. Subjects go through
 * encodedHeaderValue and are decoded again here, bodies through dotStuffed, and whole mails
 * through composeMail, which answers with an empty array when an address or subject is unfit. The
 * settings tests build an SmtpServer from environment-style pairs and read enabled() and problem()
 * from it.
 */
#include "auth/auth_settings.h"
#include "functions/smtp_client.h"
#include "functions/smtp_message.h"

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::functions;

namespace {

// Undoes encodedHeaderValue: folded lines are joined with a space, each word loses its 10-byte
// prefix and 2-byte suffix, and the decoded bytes are appended without the spaces between words. A
// 72-byte word holds 60 Base64 characters, so it yields 45 bytes.
QByteArray decodedWords(QByteArray header)
{
    QByteArray text;
    for (QByteArray word : header.replace("\r\n ", " ").split(' ')) {
        EXPECT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        // RFC 2047 caps an encoded word at 75 characters, delimiters included.
        EXPECT_LE(word.size(), 75);
        text += QByteArray::fromBase64(word.mid(10, word.size() - 12));
    }
    return text;
}

} // namespace

TEST(SmtpMessage, HeadersStayAsciiAndNeverSplitACharacter)
{
    // Pure ASCII must pass unchanged, so it is compared directly; decodedWords would reject it for
    // lacking the encoded-word markers.
    EXPECT_EQ(encodedHeaderValue(QStringLiteral("Il tuo ordine")), QByteArray("Il tuo ordine"));
    // Forty euro signs make 120 UTF-8 bytes, or 160 Base64 characters, which cannot fit into one
    // word and so force folding.
    const QString subjects[] = {
        QStringLiteral("Il tuo ordine è arrivato"),
        QStringLiteral("€").repeated(40),
        QStringLiteral("Riparazione pronta 📱📱📱📱📱📱📱📱📱📱📱📱📱📱 grazie"),
    };
    for (const QString &subject : subjects) {
        const QByteArray header = encodedHeaderValue(subject);
        // Where char is signed, a byte from 0x80 up is negative and fails the first half; where it
        // is unsigned, the second half catches it. The CR and LF of a fold pass.
        for (const char c : header)
            EXPECT_TRUE(c > 0 && c < 0x7f) << subject.toStdString();
        EXPECT_EQ(QString::fromUtf8(decodedWords(header)), subject);
    }
}

TEST(SmtpMessage, DataIsMadeTransparentWithItsEndLine)
{
    struct Case
    {
        QByteArray given;
        QByteArray sent;
    };
    // A line that starts with a dot gets one more, since a lone dot ends the message in SMTP:
    // "..x" becomes "...x", while the dot closing "ok." stays single. A bare LF becomes CRLF, a
    // missing last line break is added, and empty input yields the end line without a blank line
    // before it.
    const Case cases[] = {
        {"a\r\nb\r\n", "a\r\nb\r\n.\r\n"},
        {".\r\n..x\r\nok.\r\n", "..\r\n...x\r\nok.\r\n.\r\n"},
        {"bare\n.line", "bare\r\n..line\r\n.\r\n"},
        {"", ".\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dotStuffed(c.given), c.sent) << c.given.constData();
}

TEST(SmtpMessage, ALineBreakInAnAddressOrTheSubjectWritesNoMail)
{
    const QDateTime date(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    const MailContent good{QStringLiteral("negozio@example.it"),
                           QStringLiteral("cliente@example.it"),
                           QStringLiteral("Ordine"),
                           QStringLiteral("Pronto"),
                           {}};
    // With the HTML field empty the mail is a single text part, so the boundary "b" plays no role
    // in the checks below.
    const QByteArray mail = composeMail(good, date, "b");
    EXPECT_TRUE(mail.startsWith("From: <negozio@example.it>\r\nTo: <cliente@example.it>\r\nSubject: Ordine\r\n"));
    EXPECT_TRUE(mail.contains("Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                              QByteArray("Pronto").toBase64() + "\r\n"));

    // The ">" would close the angle brackets composeMail writes around an address, and the comma
    // would turn one recipient into two.
    const QString injected[] = {QStringLiteral("x@example.it\r\nBcc: all@example.it"), QStringLiteral("x@example.it>"),
                                QStringLiteral("a@example.it, b@example.it"), QStringLiteral("x\n@example.it")};
    for (const QString &address : injected) {
        EXPECT_FALSE(isSafeMailAddress(address)) << address.toStdString();
        // Each bad mail differs from the good one in a single field, so an empty result can be
        // blamed on that field.
        MailContent bad = good;
        bad.to = address;
        EXPECT_TRUE(composeMail(bad, date, "b").isEmpty()) << address.toStdString();
    }
    for (const QString &subject : {QStringLiteral("Ordine\r\nBcc: all@example.it"), QStringLiteral("Ordine\nX: y")}) {
        MailContent bad = good;
        bad.subject = subject;
        EXPECT_TRUE(composeMail(bad, date, "b").isEmpty());
    }
}

TEST(SmtpMessage, TextAndHtmlTravelAsAlternatives)
{
    const MailContent both{QStringLiteral("n@example.it"), QStringLiteral("c@example.it"), QStringLiteral("S"),
                           QStringLiteral("testo"), QStringLiteral("<p>html</p>")};
    const QByteArray mail = composeMail(both, QDateTime::currentDateTimeUtc(), "sep");
    EXPECT_TRUE(mail.contains("Content-Type: multipart/alternative; boundary=\"sep\""));
    // In multipart/alternative the later part is the preferred one, so HTML has to follow the
    // plain text.
    EXPECT_LT(mail.indexOf("text/plain"), mail.indexOf("text/html"));
    EXPECT_TRUE(mail.endsWith("--sep--\r\n"));
}

TEST(SmtpSettings, OnlyAnEncryptedLinkIsAccepted)
{
    GatewayConfig config;
    // Without a host, mail is simply switched off, which is not reported as a problem.
    EXPECT_FALSE(auth::authSettingsFrom({}, config).smtp.enabled());
    EXPECT_TRUE(auth::authSettingsFrom({}, config).smtp.problem().isEmpty());

    struct Case
    {
        const char *security;
        bool usable;
    };
    // Leaving the security setting empty is accepted, and "TLS" shows that case does not matter.
    const Case cases[] = {{"", true}, {"starttls", true}, {"TLS", true}, {"none", false}, {"plain", false}};
    for (const Case &c : cases) {
        const SmtpServer smtp = auth::authSettingsFrom({{"KORVAN_SMTP_HOST", "mail.example.it"},
                                                        {"KORVAN_SMTP_FROM", "negozio@example.it"},
                                                        {"KORVAN_SMTP_SECURITY", c.security}},
                                                       config)
                                    .smtp;
        // A host alone makes the server enabled, even with a refused security value; callers
        // therefore need problem() as well to know whether it can be used.
        EXPECT_TRUE(smtp.enabled());
        EXPECT_EQ(smtp.problem().isEmpty(), c.usable) << c.security;
        if (!c.usable) {
            EXPECT_TRUE(smtp.problem().contains(QStringLiteral("KORVAN_SMTP_SECURITY"))) << c.security;
        }
    }
    const SmtpServer noSender = auth::authSettingsFrom({{"KORVAN_SMTP_HOST", "mail.example.it"}}, config).smtp;
    EXPECT_TRUE(noSender.problem().contains(QStringLiteral("KORVAN_SMTP_FROM")));
}
