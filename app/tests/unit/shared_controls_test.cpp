/*
 * Checks the shared form controls and small widgets on their own, without a page or a backend:
 * contact preferences, validators, text fields, messages, logo, spinner and flow layout. Most
 * tests build a widget, type or click, and read its state back. Colours are read from the pixels
 * of a grabbed picture, and sizes are measured in the font's own line heights or the widget's own
 * hints, so the checks do not depend on one machine's fonts. Where layout, focus or animation is
 * involved, the test shows the window and lets events run before it measures.
 */
#include "core/enums_and_consts/contact_preference.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/app_message.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_logo_auto.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/shared_forms/contact_preference_section.h"
#include "core/widgets/validators.h"
#include "l10n/app_localizations.h"

#include "run_task.h"
#include "typed_lines.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ContactPreferenceTest, ParsesStoredValuesAndNamesAndFallsBack)
{
    // Covers both spellings, the stored one with underscores and the enumerator's name, with case
    // and outer blanks ignored. An unknown word, blanks alone and no value at all fall back to
    // whatsappPrimary.
    const std::vector<std::pair<std::optional<QString>, ContactPreference>> cases{
        {u" WhatsApp_Alternative "_s, ContactPreference::whatsappAlternative},
        {u"whatsappAlternative"_s, ContactPreference::whatsappAlternative},
        {u"call_primary"_s, ContactPreference::callPrimary},
        {u"EMAIL"_s, ContactPreference::email},
        {u"sms"_s, ContactPreference::whatsappPrimary},
        {u"   "_s, ContactPreference::whatsappPrimary},
        {std::nullopt, ContactPreference::whatsappPrimary},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(contactPreferenceFromString(text), expected) << text.value_or(u"<none>"_s).toStdString();
    EXPECT_EQ(contactPreferenceValue(ContactPreference::callAlternative), u"call_alternative"_s);
    EXPECT_TRUE(contactPreferenceInfo(ContactPreference::whatsappAlternative).usesAlternativeContact);
    EXPECT_EQ(contactPreferenceInfo(ContactPreference::email).colour, 0xFFFF5722u);
}

TEST(ContactPreferenceSectionTest, TheStatusLineNamesTheDestinationOrWarns)
{
    // The second value is the alternative number and carries blanks on purpose: the status line
    // must show "333 1234" trimmed. The last one is missing, which is what makes the e-mail
    // section warn.
    const ContactPreferenceCustomer customer{u"333 0000"_s, u"  333 1234  "_s, std::nullopt};
    ContactPreferenceSection alternative({.selected = ContactPreference::callAlternative, .customer = customer});
    EXPECT_EQ(alternative.statusLine()->text(), u"Verrà avvisato su: 333 1234 (Telefonata (Recapito Alternativo))"_s);
    ASSERT_NE(alternative.alternativeField(), nullptr);

    ContactPreferenceSection email({.selected = ContactPreference::email, .customer = customer});
    EXPECT_EQ(email.statusLine()->text(), u"Attenzione: nessun recapito impostato per \"Email\""_s);
    // The field for an alternative number is left out when the channel does not use one, so
    // callers must expect a null pointer here.
    EXPECT_EQ(email.alternativeField(), nullptr);

    ContactPreferenceSection noCustomer(
        {.selected = ContactPreference::whatsappPrimary, .alwaysShowAlternative = true});
    // Without a customer there is nothing to name or warn about, so the status line is absent, not
    // empty.
    EXPECT_EQ(noCustomer.statusLine(), nullptr);
    ASSERT_NE(noCustomer.alternativeField(), nullptr);
    EXPECT_TRUE(noCustomer.alternativeField()->validate()); // optional for this channel

    // No customer and no typed number, but this channel needs the alternative one: the same empty
    // field that passed above must now be refused.
    ContactPreferenceSection required({.selected = ContactPreference::whatsappAlternative});
    // validate() comes first because it is what sets the error text read on the next line.
    EXPECT_FALSE(required.alternativeField()->validate());
    EXPECT_EQ(required.alternativeField()->errorText(), u"Inserisci il recapito alternativo per avvisare il cliente"_s);
}

TEST(ContactPreferenceSectionTest, TheStatusLineFollowsTheAlternativeNumberAsItIsTyped)
{
    // The customer has a first number but no alternative. The section must warn all the same, and
    // not fall back to "333 0000".
    const ContactPreferenceCustomer noAlternative{u"333 0000"_s, std::nullopt, std::nullopt};
    ContactPreferenceSection section({.selected = ContactPreference::whatsappAlternative, .customer = noAlternative});
    const QString warning = u"Attenzione: nessun recapito impostato per \"WhatsApp (Recapito Alternativo)\""_s;
    ASSERT_EQ(section.statusLine()->text(), warning);

    auto *editor = qobject_cast<QLineEdit *>(section.alternativeField()->editor());
    ASSERT_NE(editor, nullptr);
    // Typed key by key into the real editor, so the status line is driven by the signals a user's
    // typing would raise. A number still incomplete is shown as it stands.
    QTest::keyClicks(editor, u"347 55"_s);
    EXPECT_EQ(section.statusLine()->text(), u"Verrà avvisato su: 347 55 (WhatsApp (Recapito Alternativo))"_s);
    editor->selectAll();
    // With everything selected, one Backspace empties the field in a single edit, and the warning
    // must return.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(section.statusLine()->text(), warning);
}

TEST(NotEmptyValidatorTest, BlankIsMissingAndALetterIsEnough)
{
    EXPECT_EQ(notEmptyValidator(u"   "_s), u"Campo obbligatorio"_s);
    EXPECT_EQ(notEmptyValidator(std::nullopt), u"Campo obbligatorio"_s);
    // No value means the text passed; a result with a value is the message to show.
    EXPECT_EQ(notEmptyValidator(u" a "_s), std::nullopt);
}

TEST(KorvanTextFieldTest, APasswordStartsHiddenAndTheButtonFlipsIt)
{
    KorvanTextField field({.label = u"Password"_s, .password = true});
    auto *line = field.findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(field.isTextHidden());
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // Suggestions and correction are off for a password, so the input method is not invited to
    // learn or change it.
    EXPECT_FALSE(field.suggestionsEnabled());
    EXPECT_FALSE(field.autocorrectEnabled());
    field.visibilityButton()->click();
    EXPECT_FALSE(field.isTextHidden());
    EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
    // The second click shows that the button toggles, rather than only revealing the text.
    field.visibilityButton()->click();
    EXPECT_TRUE(field.isTextHidden());
}

// A password wider than its field, shown while the field has no focus, is cut short like any value, but its
// text never becomes the field's tooltip: hidden again, nothing of it stays readable.
TEST(KorvanTextFieldTest, APasswordNeverBecomesItsFieldsTooltip)
{
    QWidget page;
    auto *field = new KorvanTextField({.label = u"Password"_s, .password = true}, &page);
    // Exists only to take the focus away from the password, since a value is cut short while its
    // field is not focused.
    auto *other = new QLineEdit(&page);
    other->move(0, 200);
    page.resize(200, 260);
    field->resize(160, 90);
    page.show();
    page.activateWindow();
    // Focus is only given inside an active window; without this wait the focus steps below could
    // have no effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto *line = field->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    line->setFocus();
    const QString secret = u"una-password-lunghissima-che-non-entra-nel-campo"_s;
    line->setText(secret);
    // Reveals the password while the field still has the focus, so that losing it next happens
    // with readable text.
    field->visibilityButton()->click();
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(line->hasFocus());
    // Guards the test itself: if the text fitted, it would not be cut short and an empty tooltip
    // would prove nothing.
    ASSERT_GT(line->fontMetrics().horizontalAdvance(secret), line->width());
    EXPECT_TRUE(line->toolTip().isEmpty()) << "shown";
    // Hides the text again while the focus is elsewhere, to catch a tooltip set while it was
    // readable and kept afterwards.
    field->visibilityButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(line->toolTip().isEmpty()) << "hidden again";
}

TEST(KorvanTextFieldTest, FormattersAndLengthApplyWhileTyping)
{
    // Typing "mil" gives "M", then "MI"; the third letter is over the limit of 2 and is dropped.
    // The formatter also has to work on each key, not only when editing ends.
    KorvanTextField province(
        {.label = u"Prov."_s, .maxLength = 2, .inputFormatters = {[](const QString &text) { return text.toUpper(); }}});
    auto *line = province.findChild<QLineEdit *>();
    for (const QChar c : u"mil"_s) {
        // The line edit inserts the text the event carries, so the key code does not matter. Sent
        // directly to the widget, the event needs no focus or shown window.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(line, &key);
    }
    EXPECT_EQ(province.text(), u"MI"_s);
}

// A many-line field starts at its minimum of lines and grows with what is typed: without a maximum to every line,
// with one up to it, scrolling the rest.
TEST(KorvanTextFieldTest, AManyLineFieldGrowsWithItsTextWithinItsLines)
{
    const struct
    {
        const char *name;
        std::optional<int> maxLines;
        // Lines expected to be visible after typing ten: the smaller of ten and the maximum, so
        // 10, 8 and 3.
        int linesAfterTen;
    } cases[] = {{"no maximum", std::nullopt, 10}, {"up to eight", 8, 8}, {"as many as the minimum", 3, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *field = new KorvanTextField(
            {.label = u"Note"_s, .keyboardType = KeyboardType::multiline, .minLines = 3, .maxLines = c.maxLines},
            &page);
        column->addWidget(field);
        // The stretch takes the spare height of the page; without it the column could hand that
        // height to the field and hide its own size.
        column->addStretch(1);
        page.resize(400, 900);
        page.show();
        QCoreApplication::processEvents();
        auto *editor = qobject_cast<QPlainTextEdit *>(field->editor());
        ASSERT_NE(editor, nullptr);
        const int line = editor->fontMetrics().lineSpacing();
        EXPECT_GE(editor->height(), 3 * line);
        // Together with the check above this allows from three up to just under four line heights,
        // which leaves room for frame and margins but not for another line.
        EXPECT_LT(editor->height(), 4 * line) << "not the editor's own tall default";

        testing::typeLines(editor, u"riga"_s, 10);
        // A changed size is laid out through posted events, so they must run before the heights
        // are read.
        QCoreApplication::processEvents();
        EXPECT_GE(editor->height(), c.linesAfterTen * line);
        EXPECT_LT(editor->height(), (c.linesAfterTen + 1) * line);
        // A scroll range above 0 means some lines are out of sight: expected with 8 or 3 visible
        // lines out of ten, not when all ten fit.
        EXPECT_EQ(editor->verticalScrollBar()->maximum() > 0, c.linesAfterTen < 10)
            << "only lines past the maximum scroll";
        EXPECT_GE(field->height(), editor->height()) << "the field makes room for its editor";
    }
}

// The colour of the field's outline, read half-way down its left edge.
QRgb outlineOf(KorvanTextField &field)
{
    auto *box = field.findChild<QFrame *>(u"korvanFieldBox"_s);
    // grab() paints the widget into a picture even if its window was never shown, so the outline
    // can be tested without a screen.
    const QImage shot = box->grab().toImage();
    // Column 0 is the outline itself, and half the height keeps the sample clear of the corners.
    return shot.pixel(0, shot.height() / 2);
}

TEST(KorvanTextFieldTest, AFieldInErrorIsOutlinedInTheThemesErrorColourUntilItPasses)
{
    for (const KorvanTheme *theme : {&korvanLightTheme(), &korvanDarkTheme()}) {
        QWidget page;
        applyKorvanTheme(page, *theme);
        auto *field = new KorvanTextField(
            {.label = u"Nome"_s, .validator = [](const QString &text) { return notEmptyValidator(text); }}, &page);
        page.resize(320, 140);
        // The page has no layout, so the field is sized by hand; the outline needs a real area to
        // be drawn in.
        field->resize(300, 120);
        const QRgb atRest = outlineOf(*field);
        // If the resting outline already had the error colour, the later comparison could not show
        // a change.
        EXPECT_NE(atRest, theme->scheme.error.rgb());

        EXPECT_FALSE(field->validate());
        EXPECT_EQ(outlineOf(*field), theme->scheme.error.rgb()) << (theme->scheme.dark ? "dark" : "light");

        field->setText(u"Mario"_s);
        // The text alone is not relied on to clear the error: the field is validated again before
        // the outline must match its resting colour.
        EXPECT_TRUE(field->validate());
        EXPECT_EQ(outlineOf(*field), atRest);
    }
}

TEST(AppMessageTest, TranslatesItsKeyAndIsEqualOnlyToItself)
{
    QObject root;
    // Installed on the root only; the messages are translated through a child, so the lookup has
    // to climb the parents.
    installAppLocalizations(root);
    QObject child(&root);
    EXPECT_EQ(AppMessage(QString::fromLatin1(kCheckEmailToConfirmAccountKey)).translatedMessage(&child),
              u"Controlla la tua email per confermare l'account!"_s);
    EXPECT_EQ(AppMessage(QString::fromLatin1(kResetPasswordEmailSentToKey), u"a@b.it"_s).translatedMessage(&child),
              u"Email per reset password inviata a a@b.it!"_s);
    // A key without a translation gives this fixed text rather than the key itself.
    EXPECT_EQ(AppMessage(u"other"_s).translatedMessage(&child), u"empty message"_s);
    const AppMessage one(u"k"_s);
    EXPECT_EQ(one, one);
    // Equality is by identity: two messages with the same key "k" are different, so showing the
    // same message twice still counts as a change.
    EXPECT_NE(one, AppMessage(u"k"_s));
}

TEST(KorvanLogoAutoTest, TheDrawingFollowsTheThemeAndKeepsItsProportions)
{
    QWidget light;
    applyKorvanTheme(light, korvanLightTheme());
    KorvanLogoAuto onLight(80, &light);
    // The variant names the drawing's own tone, so it is the opposite of the theme: dark on light,
    // light on dark.
    EXPECT_EQ(onLight.variant(), KorvanLogoVariant::dark);
    EXPECT_EQ(onLight.sizeHint(), QSize(300, 80));

    QWidget dark;
    applyKorvanTheme(dark, korvanDarkTheme());
    KorvanLogoAuto onDark(40, &dark);
    EXPECT_EQ(onDark.variant(), KorvanLogoVariant::light);
    // The width follows the height at a ratio of 3.75: 80 gives 300 and 40 gives 150.
    EXPECT_EQ(onDark.sizeHint(), QSize(150, 40));
    EXPECT_NE(korvanLogoSvg(KorvanLogoVariant::light), korvanLogoSvg(KorvanLogoVariant::dark));
}

// The colours a picture holds with some weight: the spinner's stroke, without the edges' blends.
QSet<QRgb> strongColours(const QImage &picture)
{
    // Counts opaque pixels by exact colour. The blended shades along a smooth edge are each spread
    // over few pixels, so the limit of ten drops them. A background may be counted too, which is
    // why callers ask whether a colour is contained, not whether it is the only one.
    QHash<QRgb, int> counted;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QRgb pixel = picture.pixel(x, y); qAlpha(pixel) == 255)
                ++counted[pixel];
    QSet<QRgb> strong;
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        if (it.value() >= 10)
            strong.insert(it.key());
    return strong;
}

TEST(ProgressSpinnerTest, DrawsInTheAccentOrTheGivenColourAndTurnsOnlyWhileShown)
{
    QWidget dark;
    applyKorvanTheme(dark, korvanDarkTheme());
    auto *themed = new ProgressSpinner(40, &dark);
    auto *white = new ProgressSpinner(20, Qt::white, &dark);
    EXPECT_EQ(themed->size(), QSize(40, 40));
    EXPECT_FALSE(themed->isSpinning()) << "turns before it is shown";
    // Showing the window shows its children too, and that alone must start the spinner.
    dark.show();
    EXPECT_TRUE(themed->isSpinning());
    EXPECT_TRUE(strongColours(themed->grab().toImage()).contains(KorvanThemeContext::of(&dark).accent().rgb()));
    EXPECT_TRUE(strongColours(white->grab().toImage()).contains(QColor(Qt::white).rgb()));
    const QImage first = themed->grab().toImage();
    // Polls until a later picture differs from the first, since the time to the next step of the
    // animation is not fixed.
    EXPECT_TRUE(testing::waitUntil([themed, first] { return themed->grab().toImage() != first; }))
        << "the arc does not turn";
    themed->hide();
    EXPECT_FALSE(themed->isSpinning());
    dark.hide();
    // This spinner was never hidden itself; it must also stop when its window is hidden.
    EXPECT_FALSE(white->isSpinning()) << "turns inside a hidden window";
}

TEST(FlowLayoutTest, AnItemWiderThanTheLineTakesTheLineAndWrapsItsText)
{
    QWidget box;
    auto *flow = new FlowLayout(&box, 6);
    // Without margins the title can take the whole line, so its width can be compared with the box
    // exactly.
    flow->setContentsMargins(0, 0, 0, 0);
    auto *badge = new QLabel(u"×2"_s, &box);
    auto *title = new QLabel(u"Intrattenimento (pacchetto sportivo completo con tutte le partite)"_s, &box);
    title->setWordWrap(true);
    flow->addWidget(badge);
    flow->addWidget(title);
    // Half the title's preferred width, so it cannot fit as it would like and has to wrap.
    const int narrow = title->sizeHint().width() / 2;
    // Guards the test: the line must still be wider than the title's minimum, or the title could
    // not shrink to it.
    ASSERT_GT(narrow, title->minimumSizeHint().width());
    EXPECT_LE(flow->minimumSize().width(), narrow) << "a wrapping title must not hold the line open";
    // The height comes from the layout's own answer for this width, so the last check tests that
    // answer against where the title really ends.
    box.resize(narrow, flow->heightForWidth(narrow));
    box.show();
    EXPECT_EQ(title->geometry().left(), 0) << "the wide title starts a line of its own";
    EXPECT_EQ(title->width(), narrow);
    EXPECT_GT(title->height(), badge->height()) << "the title wraps onto more lines";
    // QRect's bottom is the last row inside, top + height - 1, hence the - 1 on the box: in a box
    // 60 high the title may end at row 59.
    EXPECT_LE(title->geometry().bottom(), box.height() - 1) << "the layout's height counts the wrapped lines";
}

} // namespace
} // namespace korvan
