// The financing handshake end to end: the desktop's dialog listens on the session's topic, the customer's
// phone (headless Chromium) answers the public page, and the note the dialog hands on is rebuilt from the
// answers alone.
#include "core/config/public_address.h"
#include "features/operations/models/financing_translations.h"
#include "features/operations/ui/financing_qr_dialog.h"

#include "phone_page_driver.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// This form is lower-case hexadecimal with dashes, which the topic test relies on when it tries
// the same id in capitals.
QString newSession()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Brings together a signed-in shop client for the desktop side and a browser driver for the phone
// side. They share nothing but the session id, which each test passes from the dialog to the page
// or makes up itself.
class FinancingOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_driver.skipOrFailWhenMissing();
        // A skip or a fatal failure raised inside a helper leaves that helper alone and not its
        // caller, so SetUp asks again before it creates a tenant.
        if (noStack())
            return;
        const testing::TestTenant tenant = testing::StackAdmin(m_stack).createTenant(u"financing"_s);
        m_client = testing::signedInClient(m_stack, tenant.user.email, tenant.user.password);
    }

    // The customer's phone answering the page of that session.
    std::optional<QJsonObject> answer(const QString &session, const QJsonObject &given)
    {
        // The session goes to the page as given, valid or not, so the same call serves the tests
        // with broken links. An empty result means the driver gave no report, and callers check
        // for that first.
        return m_driver.run({{u"base"_s, m_stack.url},
                             {u"session"_s, session},
                             {u"key"_s, QString::fromUtf8(m_stack.publishableKey)},
                             {u"answer"_s, given}});
    }

    // The shop's dialog, shown and joined to its session's topic; the notes it hands on are kept in m_notes.
    std::unique_ptr<FinancingQrDialog> openListeningDialog()
    {
        // The dialog gets the client by reference and a callback that points at this fixture, so
        // it must not outlive the test; the unique pointer held by the test sees to that.
        auto dialog = std::make_unique<FinancingQrDialog>(*m_client, PublicAddress(m_stack.baseUrl()),
                                                          [this](const QString &text) { m_notes.append(text); });
        dialog->show();
        // A broadcast reaches those who have already joined the topic, so the phone must not
        // answer before this. A fatal assertion is not possible in a function that returns a
        // value, which is why the tests assert isListening() again.
        EXPECT_TRUE(testing::waitUntil([&] { return dialog->isListening(); }));
        return dialog;
    }

    testing::PhonePageDriver m_driver{testing::cloneSourceFile(u"tests/phone/financing_page.mjs"_s)};
    QStringList m_notes;
    std::shared_ptr<supabase::Client> m_client;
};

// The marital status and the income are choices sent as numbers; the occupation is free text. The
// spaces around it show where it is trimmed and where it is kept as typed.
const QJsonObject kArabicAnswers{
    {u"language"_s, u"ar"_s}, {u"marital"_s, 3}, {u"income"_s, 1}, {u"occupation"_s, u" مهندس "_s}};

TEST_F(FinancingOnStack, ArabicAnswersReachTheDialogAsTheItalianNoteAndItsAckEndsThePage)
{
    if (noStack())
        return;
    const auto dialog = openListeningDialog();
    ASSERT_TRUE(dialog->isListening());

    // What the customer's camera reads is the page of this session on the public address.
    EXPECT_EQ(dialog->deepLinkUrl().toString(), m_stack.url + u"/financing/"_s + dialog->sessionId());
    // An independent program reads the picture, so the check covers what a camera would see and
    // not just the address the dialog meant to encode.
    const QString zbar = QStandardPaths::findExecutable(u"zbarimg"_s);
    if (zbar.isEmpty()) {
        // A missing reader fails the test without ending it, so the handshake below still runs.
        ADD_FAILURE() << "zbarimg is missing (package zbar-tools)";
    } else {
        QTemporaryDir folder;
        const QString picture = folder.filePath(u"code.png"_s);
        ASSERT_TRUE(dialog->qrImage().save(picture));
        QProcess reader;
        reader.start(zbar, {u"--raw"_s, u"-q"_s, picture});
        // Waits up to 20 seconds for the reader to finish; its output ends with a line break,
        // which is trimmed before comparing.
        ASSERT_TRUE(reader.waitForFinished(20000));
        EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), dialog->deepLinkUrl().toString());
    }

    // The page reports success when the shop's confirmation arrives, so the dialog has to receive
    // the answers and reply while this call is still running.
    const auto seen = answer(dialog->sessionId(), kArabicAnswers);
    ASSERT_TRUE(seen);
    const QJsonObject page = seen->value(u"answer"_s).toObject();
    // The page's messages are compared with the desktop's own Arabic texts, which ties the two
    // copies of the translations together.
    EXPECT_EQ(page.value(u"blank"_s).toString(), FinancingTranslations::getStrings(u"ar"_s).validationError);
    EXPECT_EQ(page.value(u"dir"_s).toString(), u"rtl"_s);
    EXPECT_TRUE(page.value(u"success"_s).toBool()) << page.value(u"error"_s).toString().toStdString();
    EXPECT_EQ(page.value(u"successTitle"_s).toString(), FinancingTranslations::getStrings(u"ar"_s).successTitle);

    // The choices turn into Italian labels although the page was in Arabic: 3 becomes
    // "Divorziato/a" and 1 becomes "Da 2.000 € a 5.000 €". The occupation stays in the customer's
    // words, without its outer spaces.
    const QString expected =
        u"[DATI FINANZIAMENTO]\n• Stato civile: Divorziato/a\n• Professione: مهندس\n"
        u"• Reddito mensile: Da 2.000 € a 5.000 €\n(Compilato dal cliente via QR - Lingua: العربية)"_s;
    // Comparing the whole list also proves that the note was handed on exactly once.
    EXPECT_EQ(m_notes, QStringList{expected});
    EXPECT_TRUE(dialog->hasReceived());
    EXPECT_TRUE(dialog->closeButton()->isVisible());
    EXPECT_FALSE(dialog->copyButton()->isVisible());
    EXPECT_EQ(dialog->shownValues(),
              (QStringList{u"Divorziato/a"_s, u"مهندس"_s, u"Da 2.000 € a 5.000 €"_s, u"العربية"_s}));
}

TEST_F(FinancingOnStack, AnswersAfterTheDialogWasCancelledReachNothing)
{
    if (noStack())
        return;
    const auto dialog = openListeningDialog();
    ASSERT_TRUE(dialog->isListening());
    // Cancelling has to leave the topic at once. The dialog object lives on, so its session id can
    // still be given to the phone.
    dialog->reject();
    EXPECT_FALSE(dialog->isListening());

    // The page waits its full ten seconds for a confirmation before it gives up, so this call
    // takes at least that long.
    const auto seen = answer(dialog->sessionId(), kArabicAnswers);
    ASSERT_TRUE(seen);
    const QJsonObject page = seen->value(u"answer"_s).toObject();
    EXPECT_FALSE(page.value(u"success"_s).toBool());
    EXPECT_EQ(page.value(u"error"_s).toString(),
              u"Errore di connessione: nessuna conferma dal negozio entro 10 secondi"_s);
    EXPECT_TRUE(m_notes.isEmpty());
    EXPECT_FALSE(dialog->hasReceived());
}

TEST_F(FinancingOnStack, WithNobodyListeningOrNoSessionThePageKeepsTheFormAndSaysWhy)
{
    if (noStack())
        return;
    struct Case
    {
        const char *what;
        QString session;
        QString error;
    };
    // The first session is well formed but nobody has joined it, so the page waits and then
    // reports the missing confirmation. An id of another shape, such as "abc", gets a different
    // message that tells the customer to scan again.
    const Case cases[] = {
        {"no dialog", newSession(), u"Errore di connessione: nessuna conferma dal negozio entro 10 secondi"_s},
        {"no session id", u""_s,
         u"Errore di connessione: nessuna sessione valida nel link: inquadra di nuovo il codice QR"_s},
        {"a session id of another shape", u"abc"_s,
         u"Errore di connessione: nessuna sessione valida nel link: inquadra di nuovo il codice QR"_s},
    };
    for (const Case &c : cases) {
        const auto seen = answer(c.session, kArabicAnswers);
        ASSERT_TRUE(seen) << c.what;
        const QJsonObject page = seen->value(u"answer"_s).toObject();
        EXPECT_FALSE(page.value(u"success"_s).toBool()) << c.what;
        EXPECT_EQ(page.value(u"error"_s).toString(), c.error) << c.what;
        // The occupation is still there with its outer spaces, so the form kept what was typed and
        // the customer need not start over.
        EXPECT_EQ(page.value(u"occupationKept"_s).toString(), u" مهندس "_s) << c.what;
    }
}

TEST_F(FinancingOnStack, SignedOutCallersBroadcastOnlyOnFinancingSessionTopics)
{
    if (noStack())
        return;
    const QString session = newSession();
    const QString mine = u"financing_"_s + session;
    // Each name breaks the allowed form in one way: another prefix, the right id in capitals, or
    // an id that is too short. The last uses the prefix "company-", also closed to signed-out
    // callers.
    const QStringList refused{u"other_"_s + session, u"financing_"_s + session.toUpper(), u"financing_abc"_s,
                              u"company-"_s + session};
    const auto seen = m_driver.run({{u"base"_s, m_stack.url},
                                    {u"session"_s, session},
                                    {u"key"_s, QString::fromUtf8(m_stack.publishableKey)},
                                    {u"topics"_s, QJsonArray::fromStringList(QStringList{mine} + refused)}});
    ASSERT_TRUE(seen);
    const QJsonObject topics = seen->value(u"topics"_s).toObject();
    // An explicit null is required. A topic absent from the report gives an undefined value, which
    // is not null, so a broadcast that was never tried fails here.
    EXPECT_TRUE(topics.value(mine).toObject().value(u"refused"_s).isNull()) << mine.toStdString();
    for (const QString &topic : refused)
        EXPECT_TRUE(topics.value(topic).toObject().value(u"refused"_s).toString().startsWith(u"Unauthorized"_s))
            << topic.toStdString();
}

TEST_F(FinancingOnStack, ThePageSpeaksEachLanguageOfTheDesktopsTableUnderAStrictPolicy)
{
    if (noStack())
        return;
    // Neither an answer nor topics are passed this time, and the checks read the driver's report
    // on the page's languages and policy.
    const auto seen = m_driver.run({{u"base"_s, m_stack.url},
                                    {u"session"_s, newSession()},
                                    {u"key"_s, QString::fromUtf8(m_stack.publishableKey)}});
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->value(u"policy"_s).toString().contains(u"script-src 'self'"_s));
    EXPECT_TRUE(seen->value(u"problems"_s).toArray().isEmpty()) << QJsonDocument(*seen).toJson().toStdString();
    const QJsonObject languages = seen->value(u"languages"_s).toObject();
    // With equal counts and each desktop language looked up below, the page can neither lack a
    // language nor offer one the desktop does not know.
    ASSERT_EQ(languages.size(), FinancingTranslations::languages().size());
    for (const FinancingLanguage &language : FinancingTranslations::languages()) {
        // A language missing from the page gives an empty object, so its title comparison fails
        // and names the language.
        const QJsonObject shown = languages.value(language.languageCode).toObject();
        const FinancingStrings &expected = FinancingTranslations::getStrings(language.languageCode);
        EXPECT_EQ(shown.value(u"title"_s).toString(), expected.title) << language.languageCode.toStdString();
        EXPECT_EQ(shown.value(u"validationError"_s).toString(), expected.validationError)
            << language.languageCode.toStdString();
        EXPECT_EQ(shown.value(u"dir"_s).toString(), language.isRtl ? u"rtl"_s : u"ltr"_s);
    }
}

} // namespace
} // namespace korvan
