/*
 * Drives the target pages, the quota dialog and the home card as a user would, with clicks, keys
 * and resizes, and checks what they then show. Each page sits over a real cubit whose sources hand
 * out pending answers, so a test decides when a read or save succeeds or fails and can look at the
 * page in between. Answers are numbered from 0 in the order in which they were asked for,
 * separately for each source. The usual step is to act, resolve or fail the matching number,
 * settle until the cubit has the expected status, and then look at widgets found by object name.
 * Rebuilt content needs the event queue run, and sometimes deferred deletions sent, before it is
 * looked up.
 */
#include "core/data/app_exception.h"
#include "core/root/korvan_app.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/manual_clock.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/snack_bar.h"
#include "cut_tabs.h"
#include "edge_contrast.h"
#include "features/targets/blocs/dashboard_target_progress_cubit.h"
#include "features/targets/blocs/target_detail_cubit.h"
#include "features/targets/blocs/target_form_cubit.h"
#include "features/targets/blocs/target_list_cubit.h"
#include "features/targets/ui/dashboard_target_hero_card.h"
#include "features/targets/ui/pacing_icons.h"
#include "features/targets/ui/pacing_theme.h"
#include "features/targets/ui/quota_distribution_dialog.h"
#include "features/targets/ui/quota_input.h"
#include "features/targets/ui/quota_rows.h"
#include "features/targets/ui/staff_quota_card.h"
#include "features/targets/ui/target_detail_screen.h"
#include "features/targets/ui/target_form_screen.h"
#include "features/targets/ui/target_list_card.h"
#include "features/targets/ui/target_list_screen.h"
#include "holder_test_support.h"
#include "modal_script.h"
#include "pending_answer.h"
#include "right_edge_probe.h"
#include "run_task.h"
#include "shown_icons.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The id is read as Latin-1 and the name as UTF-8, so accents belong in the name alone. The other
// fields keep their defaults, under which the detail page lists the member as active.
StaffMemberModel member(const char *id, const char *name)
{
    StaffMemberModel staff;
    staff.id = QString::fromLatin1(id);
    staff.name = QString::fromUtf8(name);
    return staff;
}

// isVisibleTo asks whether a label would be seen if root were shown. This makes the function work
// on dialogs and cards that a test never shows, while labels inside hidden parts, such as the page
// of a tab not chosen, are still left out.
QStringList labelTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root))
            texts.append(label->text());
    }
    return texts;
}

// The text must lie within a single label, in the same case. Rich text is compared with its tags,
// so a bold word has to be searched for with its markup.
bool anyLabelContains(const QWidget &root, const QString &text)
{
    const QStringList shown = labelTexts(root);
    return std::any_of(shown.begin(), shown.end(), [&](const QString &label) { return label.contains(text); });
}

// The editor page over a holder whose staff read and saves the test answers.
class TargetFormScreenTest : public ::testing::Test
{
protected:
    // The page is shown before init, so it also goes through its loading state. A missing store id
    // is passed on as an empty string, and answer 0 of the staff read is used up here in either
    // case: the read that a later setStore starts is number 1.
    void open(std::optional<QString> storeId = u"s1"_s)
    {
        m_cubit = std::make_shared<TargetFormCubit>(
            TargetFormSources{
                .loadStoreStaff = [this](QString, QString) { return m_staff.next(); },
                .saveStoreTarget =
                    [this](TargetModel target) {
                        // The target is kept as the cubit sent it, before any answer, so a test
                        // can check what was to be saved even when the save then fails.
                        m_saved.push_back(target);
                        return m_stored.next();
                    },
                .saveIndividualTargets = [this](std::vector<IndividualTargetModel>) { return m_storedShares.next(); }},
            m_clock);
        m_screen = std::make_unique<TargetFormScreen>(m_cubit, nullptr, [this] { ++m_closed; });
        m_screen->resize(900, 700);
        m_screen->show();
        (void)m_cubit->init(u"c1"_s, storeId.value_or(QString()), std::nullopt);
        m_staff.resolve(0, {member("a", "Anna"), member("b", "Bruno")});
        ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == TargetFormStatus::ready; }));
    }

    // Members are destroyed in reverse order. The page therefore goes first, then the fixture's
    // hold on the cubit, and last the answers that the cubit's sources reach through this.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(10, 0)));
    testing::PendingAnswers<std::vector<StaffMemberModel>> m_staff;
    testing::PendingAnswers<TargetModel> m_stored;
    testing::PendingAnswers<std::vector<IndividualTargetModel>> m_storedShares;
    std::vector<TargetModel> m_saved;
    std::shared_ptr<TargetFormCubit> m_cubit;
    std::unique_ptr<TargetFormScreen> m_screen;
    // Counts the calls of the page's close callback, which shows both that a failed save does not
    // close it and that a good one closes it once.
    int m_closed = 0;
};

// storeInput takes the quota's row and then the threshold, 0 for S1 and 1 for S2: (0, 0) is mnp1
// and (1, 1) is al2. The test goes both ways, from typed text to the cubit's state and from a new
// state back to the text.
TEST_F(TargetFormScreenTest, QuotaInputsFollowTheRulesOfTheirText)
{
    open();
    QuotaInput *mnp1 = m_screen->storeInput(0, 0);
    mnp1->edit()->setFocus();
    QTest::keyClicks(mnp1->edit(), u"05"_s);
    EXPECT_EQ(m_cubit->state().target.metrics.mnp1, 5);
    // The leading 0 goes as soon as the number is known, so the field is rewritten while it is
    // being typed in. That rewriting must not cost it the focus.
    EXPECT_EQ(mnp1->edit()->text(), u"5"_s);
    EXPECT_TRUE(mnp1->edit()->hasFocus());

    // Letters never get in; a number beyond 64 bits counts as 0.
    QuotaInput *al2 = m_screen->storeInput(1, 1);
    QTest::keyClicks(al2->edit(), u"7x"_s);
    EXPECT_EQ(al2->edit()->text(), u"7"_s);
    al2->edit()->clear();
    // These twenty digits pass the largest 64-bit value, which has nineteen. The largest value
    // itself must still be read as it is, as the readQuota check below shows.
    QTest::keyClicks(al2->edit(), u"12345678901234567890"_s);
    EXPECT_EQ(m_cubit->state().target.metrics.al2, 0);
    EXPECT_EQ(QuotaInput::readQuota(u"9223372036854775807"_s), std::numeric_limits<qint64>::max());
    EXPECT_EQ(QuotaInput::readQuota(QString()), 0);

    // A typed 0 over a set quota empties the field; a quota set elsewhere shows at once.
    mnp1->edit()->selectAll();
    QTest::keyClicks(mnp1->edit(), u"0"_s);
    EXPECT_EQ(mnp1->edit()->text(), QString());
    // The total adds the three S1 quotas, 12 + 10 + 4 = 26. calcio1 counts on top of contenuti1,
    // though its row is labelled as a part of it. The al2 field was last read as 0 and belongs to
    // S2 in any case.
    m_cubit->updateStoreMetrics({.mnp1 = 12, .contenuti1 = 10, .calcio1 = 4});
    EXPECT_EQ(mnp1->edit()->text(), u"12"_s);
    EXPECT_TRUE(anyLabelContains(*m_screen, u"Tot. S1: 26"_s));
}

// Looks for the exact text and pays no heed to visibility. The first match is returned, or null
// when there is none; the label still belongs to the page.
const QLabel *labelShowing(const QWidget &root, const QString &text)
{
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// At the narrowest window and the widest, in either theme: nothing passes the right edge or scrolls sideways,
// the month control shows its caption and month whole, each category's boxes sit beside it or under it, and each
// box in view is outlined so that it stands out from its card.
TEST_F(TargetFormScreenTest, EveryPartIsSeenAtTheNarrowestAndTheWidestInEitherTheme)
{
    open();
    // Gives the month control a known month, whose words are compared below.
    m_cubit->setDateRange(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59)));
    for (const bool dark : {false, true}) {
        applyKorvanTheme(*m_screen, dark ? korvanDarkTheme() : korvanLightTheme());
        for (const int width : {KorvanApp::kNarrowestWidth, 1920}) {
            SCOPED_TRACE((dark ? "dark at " : "light at ") + std::to_string(width));
            m_screen->resize(width, 900);
            // Rows turn once the resize is over.
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::processEvents();
            // A window does not go below the least size its layout asks for. Content too wide for
            // the page therefore shows up as a width larger than the one requested.
            EXPECT_EQ(m_screen->width(), width) << "a page wider than its window";
            // The findings are joined into one standard string, so that a failure prints what
            // passes the edge; an empty string means nothing does.
            EXPECT_EQ(testing::pastTheRightEdge(*m_screen).join(u'\n').toStdString(), "");
            EXPECT_EQ(testing::cutTabs(*m_screen->findChild<QTabWidget *>(u"targetFormTabs"_s)->tabBar())
                          .join(u", "_s)
                          .toStdString(),
                      "");
            const auto *month = m_screen->findChild<QWidget *>(u"targetMonthButton"_s);
            ASSERT_NE(month, nullptr);
            QStringList monthTexts;
            for (const QLabel *label : month->findChildren<QLabel *>()) {
                // The control's icon and arrow are labels as well, holding a picture and no text.
                // Skipping them leaves the caption and the month for the list compared below.
                if (label->text().isEmpty())
                    continue;
                monthTexts.append(label->text());
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << label->text().toStdString();
            }
            EXPECT_EQ(monthTexts, QStringList({u"Mese di competenza"_s, u"Dicembre 2025"_s}));

            // One picture serves all the boxes at this size and theme. The positions below are
            // mapped to the page's own coordinates so that they fit it.
            const QImage picture = m_screen->grab().toImage();
            int boxesSeen = 0;
            for (size_t row = 0; row < kQuotaRows.size(); ++row) {
                const QString category = QString::fromUtf8(kQuotaRows[row].storeLabel);
                const QLabel *label = labelShowing(*m_screen, category);
                ASSERT_NE(label, nullptr) << row;
                const int labelBottom = label->mapTo(m_screen.get(), QPoint(0, label->height())).y();
                for (int level = 0; level < 2; ++level) {
                    const QuotaInput *input = m_screen->storeInput(row, level);
                    const int inputTop = input->mapTo(m_screen.get(), QPoint(0, 0)).y();
                    // Under the category on the narrowest window, beside it on the widest.
                    EXPECT_EQ(inputTop >= labelBottom, width == KorvanApp::kNarrowestWidth) << row;
                    const QLineEdit *edit = input->edit();
                    const QRect box(edit->mapTo(m_screen.get(), QPoint(0, 0)), edit->size());
                    // A box partly scrolled out of view has no whole outline to measure, and the
                    // three pixels to its left must lie in the picture too. Such boxes are passed
                    // over here, after their position has been checked.
                    if (edit->visibleRegion().boundingRect() != edit->rect() ||
                        !picture.rect().contains(box.adjusted(-3, 0, 0, 0)))
                        continue;
                    ++boxesSeen;
                    EXPECT_GE(testing::edgeContrast(picture, box), 3.0) << "row " << row << " S" << level + 1;
                }
            }
            // Keeps the contrast check from passing with hardly a box measured, which could happen
            // if most were skipped above.
            EXPECT_GE(boxesSeen, 4);
        }
    }
}

// Each key typed into a staff quota produces a new state. The page has to take it up in place:
// rebuilding the cards would fold Anna's card, drop the focus and perhaps return to the first tab.
TEST_F(TargetFormScreenTest, TheTabAndTheFocusSurviveNewStates)
{
    open();
    m_screen->tabs()->setCurrentIndex(1);
    EXPECT_EQ(m_screen->tabs()->tabText(1), u"Quote Addetti (2)"_s);
    ASSERT_EQ(m_screen->staffCards().size(), 2u);
    StaffQuotaCard *anna = m_screen->staffCards()[0];
    EXPECT_EQ(anna->summary()->text(), u"Tutte le quote a 0"_s);
    // The card's inputs are reached after its header has been clicked, since a card starts folded.
    QTest::mouseClick(anna->header(), Qt::LeftButton);
    ASSERT_TRUE(anna->isExpanded());
    QuotaInput *annaMnp = anna->input(0, 0);
    annaMnp->edit()->setFocus();
    QTest::keyClicks(annaMnp->edit(), u"34"_s);
    EXPECT_EQ(m_cubit->state().individualTargets[0].metrics.mnp1, 34);
    EXPECT_EQ(m_screen->tabs()->currentIndex(), 1);
    // Comparing the pointers proves that the card is the same widget, not a new one with the same
    // look.
    EXPECT_EQ(m_screen->staffCards()[0], anna);
    EXPECT_TRUE(annaMnp->edit()->hasFocus());
    EXPECT_EQ(anna->summary()->text(), u"Soglia 1: 34  •  Soglia 2: 0"_s);
}

// Two ways of not saving are gone through in turn. Without a store the page refuses before the
// save source is asked at all. With one, the source is asked and fails, and what was typed must
// still be there for another try.
TEST_F(TargetFormScreenTest, SavingWithoutAStoreSaysSoAndAFailedSaveKeepsTheForm)
{
    open(std::nullopt);
    QTest::mouseClick(m_screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(SnackBar::current(m_screen.get()));
    EXPECT_EQ(SnackBar::current(m_screen.get())->text(), u"Seleziona un negozio per questo target"_s);
    EXPECT_TRUE(m_saved.empty());

    (void)m_cubit->setStore(u"s1"_s);
    m_staff.resolve(1, {member("a", "Anna")});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == TargetFormStatus::ready; }));
    QTest::keyClicks(m_screen->storeInput(0, 0)->edit(), u"9"_s);
    auto *description = m_screen->findChild<QLineEdit *>(u"targetDescription"_s);
    QTest::keyClicks(description, u"Focus fibra"_s);
    QTest::mouseClick(m_screen->saveButton(), Qt::LeftButton);
    // The save button is gone while a save runs, which prevents a second one, and it has to return
    // after the failure.
    EXPECT_TRUE(m_screen->saveButton()->isHidden());
    m_stored.fail(0,
                  std::make_exception_ptr(AppException(u"Errore nel salvataggio dell'obiettivo di negozio: rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == TargetFormStatus::failure; }));
    // The message is built from the page's own words, then "Exception: ", then the text carried by
    // the AppException.
    EXPECT_EQ(SnackBar::current(m_screen.get())->text(),
              u"Errore durante il salvataggio: Exception: Errore nel salvataggio dell'obiettivo di negozio: rete"_s);
    EXPECT_EQ(m_closed, 0);
    EXPECT_FALSE(m_screen->saveButton()->isHidden());
    EXPECT_EQ(m_screen->storeInput(0, 0)->edit()->text(), u"9"_s);
    EXPECT_EQ(description->text(), u"Focus fibra"_s);
    EXPECT_EQ(m_saved[0].metrics.mnp1, 9);
}

// Saving takes two steps, the store's target and then the members' shares, and the page closes
// after both have been answered.
TEST_F(TargetFormScreenTest, ASuccessfulSaveClosesThePage)
{
    open();
    QTest::mouseClick(m_screen->saveButton(), Qt::LeftButton);
    // Reading m_saved right after the click relies on the save source being asked within the click
    // itself.
    TargetModel stored = m_saved[0];
    stored.id = u"t1"_s;
    m_stored.resolve(0, stored);
    // The shares are saved once the stored target has come back, so the test waits for that
    // request before answering it.
    ASSERT_TRUE(testing::settle([&] { return m_storedShares.asked() == 1; }));
    m_storedShares.resolve(0, {});
    ASSERT_TRUE(testing::settle([&] { return m_closed == 1; }));
    EXPECT_EQ(SnackBar::current(m_screen.get())->text(), u"Obiettivo salvato con successo!"_s);
}

// Each category shows its own glyph (the football share its ball), the split its tuning glyph, and a store without
// staff the group struck through.
TEST_F(TargetFormScreenTest, EachCategoryAndTheStaffTabShowTheirGlyphs)
{
    open();
    // The entries follow the order of kQuotaRows, because the loop below pairs them by index. A
    // row added there needs its glyph at the same place here; the size check fails otherwise,
    // before the loop could read past the end.
    const struct
    {
        const char *category;
        KorvanIcon glyph;
    } categories[] = {
        {"Portabilità (MNP)", KorvanIcon::phoneForwarded},
        {"Attivazione Linea (AL)", KorvanIcon::simCard},
        {"Nerox Unica / Convergenza", KorvanIcon::merge},
        {"Nuovo Impianto (NIP / Fibra)", KorvanIcon::toolCase},
        {"Contenuti & Intrattenimento (Totale)", KorvanIcon::tv},
        {"Di cui Calcio & DAZN", KorvanIcon::football},
        {"Telepass", KorvanIcon::directionsCar},
        {"Finanziamenti (Fin)", KorvanIcon::creditCard},
        {"Customer Base (CB)", KorvanIcon::people},
        {"Upselling / Cambio Offerta", KorvanIcon::trendingUp},
        {"Servizi Business", KorvanIcon::business},
        {"Energia Nerox", KorvanIcon::bolt},
        {"Energia Non Nerox", KorvanIcon::flash},
        {"Ricontatti / Bollette", KorvanIcon::eventRepeat},
    };
    ASSERT_EQ(std::size(categories), kQuotaRows.size());
    for (size_t row = 0; row < kQuotaRows.size(); ++row) {
        // The row number is part of the object name, so each icon is looked for within its own row
        // and not anywhere on the page.
        const QWidget *quotaRow = m_screen->findChild<QWidget *>(u"storeQuotaRow_%1"_s.arg(row));
        ASSERT_NE(quotaRow, nullptr) << row;
        EXPECT_TRUE(anyLabelContains(*quotaRow, QString::fromUtf8(categories[row].category))) << row;
        EXPECT_EQ(testing::iconOf(quotaRow->findChild<QLabel *>(u"storeQuotaIcon_%1"_s.arg(row))),
                  categories[row].glyph)
            << categories[row].category;
    }
    testing::expectButtonIcons(*m_screen, {{u"Ripartisci Quote"_s, KorvanIcon::tune}, {u"Salva"_s, KorvanIcon::save}});
    EXPECT_EQ(korvanIconOf(m_screen->tabs()->tabIcon(0)), KorvanIcon::store);
    EXPECT_EQ(korvanIconOf(m_screen->tabs()->tabIcon(1)), KorvanIcon::people);
    // The month control is a filled button: its calendar and arrow take the colour of its words.
    const QColor ink = buttonTextColour(KorvanThemeContext::of(m_screen.get()));
    for (const auto &[name, glyph] : {std::pair{u"targetMonthIcon"_s, KorvanIcon::calendar},
                                      std::pair{u"targetMonthArrow"_s, KorvanIcon::arrowDropDown}}) {
        const auto *shown = m_screen->findChild<QLabel *>(name);
        EXPECT_EQ(testing::iconOf(shown), glyph);
        // iconOf tells which glyph is shown but not its colour. Drawing the same glyph at size 20
        // in the expected ink and comparing the pictures covers the colour too.
        EXPECT_EQ(shown->pixmap().toImage(), korvanIconPixmap(glyph, 20, ink).toImage()) << name.toStdString();
    }

    (void)m_cubit->setStore(u"s2"_s);
    m_staff.resolve(1, {});
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == TargetFormStatus::ready; }));
    EXPECT_EQ(testing::iconOf(m_screen->findChild<QLabel *>(u"noStaffNoticeIcon"_s)), KorvanIcon::groupOff);
}

TEST(QuotaDistributionDialogTest, SharesFollowTheLoads)
{
    TargetFormState state;
    state.target.metrics = {.mnp1 = 10};
    state.individualTargets = {{.staffId = u"a"_s, .staff = member("a", "Anna")},
                               {.staffId = u"b"_s, .staff = member("b", "Bruno")},
                               {.staffId = u"c"_s, .staff = member("c", "")}};
    // Nobody has quotas yet: everybody takes part.
    QuotaDistributionDialog dialog(state);
    EXPECT_EQ(dialog.countBadge()->text(), u"3 su 3 attivi"_s);
    // This member was given an empty name, so the row has to be found by the staff id.
    auto *carla = dialog.findChild<QWidget *>(u"member_c"_s);
    carla->findChild<QCheckBox *>()->click();
    auto *bruno = dialog.findChild<QWidget *>(u"member_b"_s);
    bruno->findChild<QPushButton *>(u"preset50"_s)->click();
    EXPECT_EQ(dialog.findChild<QWidget *>(u"member_a"_s)->findChild<QLabel *>(u"shareTag"_s)->text(), u"Quota: 67%"_s);
    EXPECT_EQ(bruno->findChild<QLabel *>(u"shareTag"_s)->text(), u"Quota: 33%"_s);
    EXPECT_EQ(bruno->findChild<QLabel *>(u"loadLabel"_s)->text(), u"Carico: 50%"_s);
    EXPECT_EQ(bruno->findChild<QLabel *>(u"sharePreview"_s)->text(), u"Previsto: ~3 (Soglia 1)  •  ~0 (Soglia 2)"_s);
    EXPECT_EQ(carla->findChild<QLabel *>(u"shareTag"_s)->text(), u"Escluso (0)"_s);
    // A member left out stays in the map with weight 0.0 rather than missing from it. The exact
    // comparison works because 1.0, 0.5 and 0.0 have exact binary forms.
    EXPECT_EQ(dialog.weights(), (QHash<QString, double>{{u"a"_s, 1.0}, {u"b"_s, 0.5}, {u"c"_s, 0.0}}));

    // The slider's lowest stop is 10 %, and no preset is lit there.
    bruno->findChild<QSlider *>(u"loadSlider"_s)->setValue(0);
    EXPECT_EQ(bruno->findChild<QLabel *>(u"loadLabel"_s)->text(), u"Carico: 10%"_s);
    EXPECT_FALSE(bruno->findChild<QPushButton *>(u"preset25"_s)->isChecked());

    // With nobody chosen there is no sum of loads to divide by, and the dialog cannot be applied.
    dialog.findChild<QPushButton *>(u"selectNoMember"_s)->click();
    EXPECT_EQ(dialog.countBadge()->text(), u"0 su 3 attivi"_s);
    EXPECT_FALSE(dialog.applyButton()->isEnabled());
    dialog.findChild<QPushButton *>(u"selectAllMembers"_s)->click();
    // Taking members out and back in must keep the load each one had, here Bruno's 10 % from the
    // slider and not a fresh 100 %.
    EXPECT_DOUBLE_EQ(dialog.weights().value(u"b"_s), 0.1);
}

// One quota on either threshold is enough to count as having quotas: al2 = 1 brings in the first
// member, while the second starts at weight 0. The first member's preview is hidden here, where
// both store totals are 0.
TEST(QuotaDistributionDialogTest, OnlyMembersWithQuotasTakePartAtFirst)
{
    TargetFormState state;
    state.individualTargets = {{.staffId = u"a"_s, .metrics = {.al2 = 1}}, {.staffId = u"b"_s}};
    QuotaDistributionDialog dialog(state);
    EXPECT_EQ(dialog.countBadge()->text(), u"1 su 2 attivi"_s);
    EXPECT_EQ(dialog.weights().value(u"b"_s), 0.0);
    // isHidden is asked because this dialog is not shown, so isVisible would be false for all of
    // its parts.
    EXPECT_TRUE(dialog.findChild<QWidget *>(u"member_a"_s)->findChild<QLabel *>(u"sharePreview"_s)->isHidden());
    EXPECT_TRUE(anyLabelContains(dialog, u"Target Negozio: 0 (Min)  •  0 (Sfidante)"_s));
    EXPECT_EQ(testing::iconOf(dialog.findChild<QLabel *>(u"storeQuotaIcon"_s)), KorvanIcon::storefront);
    testing::expectButtonIcons(dialog, {{u"Applica Ripartizione"_s, KorvanIcon::check},
                                        {u"Tutti"_s, KorvanIcon::selectAll},
                                        {u"Nessuno"_s, KorvanIcon::deselect}});
    EXPECT_EQ(testing::iconOf(dialog.findChild<QLabel *>(u"dialogTitleIcon"_s)), KorvanIcon::tune);
    EXPECT_EQ(testing::iconOf(dialog.findChild<QToolButton *>(u"dialogClose"_s)), KorvanIcon::close);
}

// The presets are chips, outlined but for the member's own load; the list scrolls only downwards, its rows
// fitting the dialog's width.
TEST(QuotaDistributionDialogTest, PresetsAreChipsAndTheListNeverScrollsSideways)
{
    TargetFormState state;
    state.target.metrics = {.mnp1 = 10, .mnp2 = 12};
    // Four members make the list taller than its view, which the wait for the vertical scroll bar
    // below depends on.
    for (const char *id : {"a", "b", "c", "d"})
        state.individualTargets.push_back({.staffId = QString::fromLatin1(id), .staff = member(id, "Marta Verdi")});
    QuotaDistributionDialog dialog(state);
    dialog.show();
    QCoreApplication::processEvents();
    auto *marta = dialog.findChild<QWidget *>(u"member_a"_s);
    // Members start at a full load, so this click has to light one chip and put out another; the
    // loop looks at both.
    marta->findChild<QPushButton *>(u"preset75"_s)->click();
    QCoreApplication::processEvents();
    for (const auto &[preset, chosen] : {std::pair{u"preset100"_s, false}, std::pair{u"preset75"_s, true}}) {
        auto *chip = marta->findChild<QPushButton *>(preset);
        EXPECT_EQ(chip->isChecked(), chosen) << preset.toStdString();
        // Inside the chip's left end, away from its words: the primary fill on the chosen chip alone.
        const QColor inside = chip->grab().toImage().pixelColor(6, chip->height() / 2);
        EXPECT_EQ(inside == KorvanThemeContext::of(chip).primary(), chosen) << preset.toStdString();
    }
    const auto *list = dialog.findChild<QScrollArea *>();
    ASSERT_NE(list, nullptr);
    // The vertical bar takes its width from the rows, which is when they could first become too
    // wide. The sideways bar is therefore looked at after this one has appeared.
    ASSERT_TRUE(testing::settle([&] { return list->verticalScrollBar()->isVisible(); }));
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

// A click beside the dialog closes it as "Annulla" does, and presses nothing of the page beneath it.
TEST(QuotaDistributionDialogTest, AClickOutsideClosesItWithNothing)
{
    QWidget page;
    page.resize(900, 700);
    auto *beneath = new QPushButton(u"Salva"_s, &page);
    // Puts the button near the page's lower right corner, from (770, 650) to (890, 690), where the
    // dialog does not cover it. The check before the second click makes sure of that.
    beneath->setGeometry(page.width() - 130, page.height() - 50, 120, 40);
    int pressed = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&pressed] { ++pressed; });
    page.show();
    TargetFormState state;
    state.individualTargets = {{.staffId = u"a"_s}};
    QuotaDistributionDialog dialog(state, &page);
    // open() returns at once, whereas exec() would hold the test until the dialog closed.
    dialog.open();
    ASSERT_TRUE(dialog.isVisible());

    // The dialog is first closed through its own button, giving Accepted, which the outside click
    // further down must not give.
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::settle([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // While the dialog is shown the desktop hands its window every click, those beyond its edge included (as
    // for a menu), so clicks go to that window. One on the dialog itself, away from its buttons, leaves it open.
    dialog.open();
    // The point is four pixels below the dialog's upper edge, in the middle of its width.
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, QPoint(dialog.width() / 2, 4));
    EXPECT_TRUE(dialog.isVisible());

    ASSERT_FALSE(dialog.geometry().contains(beneath->mapToGlobal(QPoint(10, 10))));
    // The point lies on the button beneath but is given in the dialog's coordinates, where it
    // falls beyond the dialog's edge. The count of presses then shows whether the click went
    // through to the page.
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                      dialog.mapFromGlobal(beneath->mapToGlobal(QPoint(10, 10))));
    ASSERT_TRUE(testing::settle([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(pressed, 0);
}

// A target for March 2025 with an id and a store but no quotas and no members. The list, home card
// and detail tests share it, and the progress models they answer with carry the same id, t1.
TargetModel listedTarget()
{
    TargetModel target = TargetModel::empty(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    target.id = u"t1"_s;
    target.storeId = u"s1"_s;
    return target;
}

// The list page over a holder whose reads and deletions the test answers.
class TargetListScreenTest : public ::testing::Test
{
protected:
    // Each test starts with the page loaded. One list read and one progress read have been used up
    // by then, so a reload is answered with number 1 on both sources.
    TargetListScreenTest()
    {
        m_cubit = std::make_shared<TargetListCubit>(
            TargetListSources{
                .companyId = [] { return std::optional(u"c1"_s); },
                .targetsOf = [this](std::optional<QString>) { return m_lists.next(); },
                .progressOfEach = [this](std::vector<TargetModel>, QDateTime) { return m_progress.next(); },
                .deleteTarget =
                    [this](QString id) {
                        // The id is noted as soon as the deletion is asked for, before its answer,
                        // so a test can tell a cancelled question from a deletion that failed.
                        m_deleted.push_back(std::move(id));
                        return testing::afterTurn(m_deletions.next(), [] {});
                    },
                .changeStreams = {}},
            m_clock);
        m_screen = std::make_unique<TargetListScreen>(
            m_cubit, nullptr,
            TargetListScreen::Actions{.newTarget = [] {},
                                      .editTarget = [](const TargetModel &) {},
                                      .openTarget = [this](const TargetModel &) { ++m_opened; }});
        m_screen->resize(1000, 700);
        m_screen->show();
        (void)m_cubit->loadTargets();
        m_lists.resolve(0, {listedTarget()});
        // Progress is asked for after the targets have come, so the request must be waited for
        // before it is answered. EXPECT is used because ASSERT contains a return with a value,
        // which does not compile in a constructor.
        EXPECT_TRUE(testing::settle([&] { return m_progress.asked() == 1; }));
        m_progress.resolve(0, {{u"t1"_s, TargetProgressModel{.targetId = u"t1"_s}}});
        EXPECT_TRUE(testing::settle([&] { return m_cubit->state().status == ListStatus::ready; }));
    }

    // Looks the button up afresh on each call, so a test holds no pointer to a card that a reload
    // may have replaced. It gives null when the page shows no such button.
    QToolButton *deleteButton() const { return m_screen->findChild<QToolButton *>(u"deleteTargetButton"_s); }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    testing::PendingAnswers<std::vector<TargetModel>> m_lists;
    testing::PendingAnswers<QHash<QString, TargetProgressModel>> m_progress;
    testing::PendingAnswers<bool> m_deletions;
    QStringList m_deleted;
    int m_opened = 0;
    std::shared_ptr<TargetListCubit> m_cubit;
    std::unique_ptr<TargetListScreen> m_screen;
};

// The card's clock before its days line and the statistics glyph on its way to the detail.
TEST_F(TargetListScreenTest, TheCardsLinesAndButtonsCarryTheirIcons)
{
    EXPECT_EQ(testing::iconOf(m_screen->findChild<QLabel *>(u"targetDaysIcon"_s)), KorvanIcon::schedule);
    // findChild also finds widgets that are hidden, so the empty list's icon can be checked while
    // the page has a target to show. The same goes for the buttons of states other than the
    // present one.
    for (const QString &target : {u"targetListTitleIcon"_s, u"targetListEmptyIcon"_s})
        EXPECT_EQ(testing::iconOf(m_screen->findChild<QLabel *>(target)), KorvanIcon::trackChanges)
            << target.toStdString();
    EXPECT_FALSE(m_screen->findChild<QLabel *>(u"targetDaysLine"_s)->text().contains(u"🕒"_s));
    // The pacing cards' marks are drawn beside their captions in the card's text colour; nothing is behind.
    const struct
    {
        QString card;
        QPixmap mark;
    } marks[] = {
        {u"achievedCard"_s, pacingPixmap(PacingIcon::trophy, 18, PacingTheme::of(TargetPacingStatus::inLineS2).text)},
        {u"inLineCard"_s,
         korvanIconPixmap(KorvanIcon::trendingUp, 18, PacingTheme::of(TargetPacingStatus::inLineS1).text)},
        {u"behindCard"_s,
         pacingPixmap(PacingIcon::checkCircleOutline, 18, PacingTheme::of(TargetPacingStatus::inLineS2).text)}};
    for (const auto &[card, mark] : marks) {
        const auto *shown = m_screen->findChild<QLabel *>(card + u"Icon"_s);
        ASSERT_NE(shown, nullptr) << card.toStdString();
        EXPECT_EQ(shown->pixmap().toImage(), mark.toImage()) << card.toStdString();
    }
    // The ampersand doubled, so that the button shows it rather than underline the next letter.
    testing::expectButtonIcons(*m_screen, {{u"Vedi Avanzamento && Statistiche"_s, KorvanIcon::barChart},
                                           {u"Nuovo Target"_s, KorvanIcon::add},
                                           {u"Riprova"_s, KorvanIcon::refresh},
                                           {u"Crea Primo Target"_s, KorvanIcon::add}});
}

// On the narrowest window, with the store selector of a company of several stores, the buttons go under the
// selector when the line cannot hold them and "Nuovo Target" reads whole; on a wide one the selector and the
// buttons are on the titles' line, whether the stores came after the page was opened or the window was narrowest.
TEST_F(TargetListScreenTest, TheNarrowestWindowKeepsNuovoTargetWhole)
{
    auto *selector = m_screen->findChild<QComboBox *>(u"targetListStoreSelector"_s);
    // As wide as a long store name makes it.
    selector->setMinimumWidth(280);
    const auto *add = m_screen->findChild<QPushButton *>(u"newTargetButton"_s);
    const auto *title = m_screen->findChild<QLabel *>(u"targetListTitle"_s);
    // Tops are measured from the page, since the widgets may sit in different parents, whose own
    // coordinates could not be compared.
    const auto top = [this](const QWidget *widget) { return widget->mapTo(m_screen.get(), QPoint(0, 0)).y(); };
    // Shown once the stores have come, on the wide page opened before them; then narrowest, then wide again.
    for (const int width : {1000, KorvanApp::kNarrowestWidth, 1600}) {
        SCOPED_TRACE(width);
        m_screen->resize(width, 700);
        // Showing the selector after the resize stands for stores that arrive once the page is
        // open. In the later rounds it is already shown and the resize alone must rearrange the
        // line.
        selector->show();
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        EXPECT_EQ(m_screen->width(), width) << "a page wider than its window";
        EXPECT_EQ(testing::pastTheRightEdge(*m_screen).join(u'\n').toStdString(), "");
        // A button at least as wide as its size hint has room for its whole text and icon.
        EXPECT_GE(add->width(), add->sizeHint().width());
        if (width == KorvanApp::kNarrowestWidth)
            continue;
        // A widget whose top lies above the other's bottom shares its line, even if their heights
        // or alignment differ. This is why the tops are not simply compared for equality.
        EXPECT_LT(top(add), top(selector) + selector->height()) << "the buttons under the selector";
        EXPECT_LT(top(selector), top(title) + title->height()) << "the selector under the titles";
    }
}

// The selector keeps its least width when its store names are shorter: at the narrowest window the line cannot
// hold it and the buttons, which go under it, "Nuovo Target" whole ("+ Nuovo Targe" was cut beside a short "Roma").
TEST_F(TargetListScreenTest, ShortStoreNamesStillSendTheButtonsUnderTheSelectorOnTheNarrowestWindow)
{
    auto *selector = m_screen->findChild<QComboBox *>(u"targetListStoreSelector"_s);
    // The test means something only while the set minimum is what widens the selector, so that is
    // made certain first.
    ASSERT_GT(selector->minimumWidth(), selector->sizeHint().width()) << "a selector whose names are short";
    const auto *add = m_screen->findChild<QPushButton *>(u"newTargetButton"_s);
    m_screen->resize(KorvanApp::kNarrowestWidth, 700);
    selector->show();
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(testing::pastTheRightEdge(*m_screen).join(u'\n').toStdString(), "");
    EXPECT_GE(add->width(), add->sizeHint().width());
}

// The question is asked three times: dismissed, confirmed with a deletion that fails, and
// confirmed with one that succeeds. The dismissed one asks for no deletion, so the other two have
// the answers 0 and 1.
TEST_F(TargetListScreenTest, DeletingAsksFirstAndAFailureShowsWhy)
{
    ASSERT_NE(deleteButton(), nullptr);
    QString asked;
    std::optional<KorvanIcon> askedWith;
    {
        // The script has to be in place before the click, as it answers the question that the
        // click brings up. What it noted down is compared after the block, once the dialog is done
        // with.
        testing::ModalScript dismiss({[&](QDialog &dialog) {
            asked = labelTexts(dialog).join(u'\n');
            askedWith = testing::iconOf(dialog.findChild<QLabel *>(u"dialogTitleIcon"_s));
            dialog.reject();
        }});
        deleteButton()->click();
    }
    EXPECT_TRUE(asked.contains(u"Sei sicuro di voler eliminare il target di \"Marzo 2025\"?"_s));
    EXPECT_TRUE(asked.contains(u"Verranno eliminati anche tutti i target individuali"_s));
    EXPECT_TRUE(asked.contains(u"Elimina Target"_s));
    EXPECT_EQ(askedWith, KorvanIcon::warning);
    EXPECT_TRUE(m_deleted.isEmpty());

    const auto confirm = [](QDialog &dialog) {
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            // Compares the whole text, so that a button merely containing the word is not pressed.
            if (button->text() == u"Elimina"_s)
                button->click();
        }
    };
    {
        testing::ModalScript script({confirm});
        deleteButton()->click();
    }
    ASSERT_EQ(m_deleted, QStringList{u"t1"_s});
    m_deletions.fail(
        0, std::make_exception_ptr(AppException(u"Errore nell'eliminazione dell'obiettivo di negozio: no"_s)));
    ASSERT_TRUE(testing::settle([&] { return SnackBar::current(m_screen.get()) != nullptr; }));
    EXPECT_EQ(
        SnackBar::current(m_screen.get())->text(),
        u"Errore durante l'eliminazione del target: Exception: Errore nell'eliminazione dell'obiettivo di negozio: no"_s);
    // The list stays.
    EXPECT_NE(deleteButton(), nullptr);

    {
        // The card kept after the failure is used again, which shows that a failed deletion does
        // not block another try.
        testing::ModalScript script({confirm});
        deleteButton()->click();
    }
    m_deletions.resolve(1, true);
    ASSERT_TRUE(testing::settle([&] { return SnackBar::current(m_screen.get())->text() == u"Target eliminato."_s; }));
}

// Pulling the list down by a card reads the targets again, the refresh mark turning over the list, which stays,
// until they come; the pull opens no card.
TEST_F(TargetListScreenTest, PullingTheListDownReadsTheTargetsAgain)
{
    auto *card = m_screen->findChild<TargetListCard *>();
    ASSERT_NE(card, nullptr);
    const QPoint pressed(40, 8);
    // Four pixels beyond the distance a pull needs, so that the release counts as one.
    const QPoint released = pressed + QPoint(0, PullToRefresh::kPullDistance + 4);
    QTest::mousePress(card, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(card, released);
    QTest::mouseRelease(card, Qt::LeftButton, {}, released);
    // The first read was the fixture's own, so a count of two means that the pull started one
    // more.
    ASSERT_TRUE(testing::settle([&] { return m_lists.asked() == 2; }));
    ASSERT_NE(m_screen->pullToRefresh(), nullptr);
    EXPECT_TRUE(m_screen->pullToRefresh()->indicator()->isVisible());
    EXPECT_TRUE(card->isVisible()) << "the list stays while it is read again";
    EXPECT_EQ(m_opened, 0) << "the pull opened the card";
    // Narrowed while it reads, the list keeps the mark in its middle.
    m_screen->resize(KorvanApp::kNarrowestWidth, 700);
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    const QWidget *mark = m_screen->pullToRefresh()->indicator();
    // The mark is a child of the scroll area, as the viewport is, so both positions are in the
    // same coordinates and their centres can be compared directly. One pixel is allowed for
    // whole-number rounding.
    const auto *list = qobject_cast<const QAbstractScrollArea *>(mark->parentWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_NEAR(mark->geometry().center().x(), list->viewport()->geometry().center().x(), 1);

    m_lists.resolve(1, {listedTarget()});
    ASSERT_TRUE(testing::settle([&] { return m_progress.asked() == 2; }));
    m_progress.resolve(1, {{u"t1"_s, TargetProgressModel{.targetId = u"t1"_s}}});
    ASSERT_TRUE(testing::settle([&] { return !m_screen->pullToRefresh()->isRefreshing(); }));
    EXPECT_FALSE(m_screen->pullToRefresh()->indicator()->isVisible());

    // A click is still a click.
    for (TargetListCard *shown : m_screen->findChildren<TargetListCard *>())
        if (!shown->isHidden())
            card = shown;
    // The card was looked up again because the reload may have replaced the first one. The click
    // uses the same point as the pull's press, so it is the missing movement that makes it open
    // the target.
    QTest::mouseClick(card, Qt::LeftButton, {}, pressed);
    EXPECT_EQ(m_opened, 1);
}

// A target whose progress is not known yet shows its counts on badges: the flag on its categories, people on
// its members.
TEST(TargetListCardTest, WithoutProgressTheCountsCarryTheirGlyphs)
{
    // The card is given no progress at all, not an empty one. The listed target has neither quotas
    // nor members, hence the 0 categories.
    const TargetListCard card(listedTarget(), std::nullopt, {});
    std::vector<std::optional<KorvanIcon>> shown;
    for (const QLabel *mark : card.findChildren<QLabel *>(u"metricBadgeIcon"_s))
        shown.push_back(testing::iconOf(mark));
    // The whole list is compared, so a third badge or a changed order would fail as well.
    EXPECT_EQ(shown, (std::vector<std::optional<KorvanIcon>>{KorvanIcon::flag, KorvanIcon::people}));
    EXPECT_TRUE(anyLabelContains(card, u"0 categorie"_s));
}

// The S2 quota is 0, and the last three numbers match the working days that load() reports: 10
// elapsed, 10 remaining, 20 in all. Half the month is gone, so 10 of 10 is well in line and 0 of
// 10 is behind. The label is the key in capitals.
CategoryProgress category(const char *key, qint64 actual, qint64 s1)
{
    return CategoryProgress::calculate(QString::fromLatin1(key), QString::fromLatin1(key).toUpper(), actual, s1, 0, 10,
                                       10, 20);
}

// The home card over a holder whose reads the test answers.
class TargetHeroCardTest : public ::testing::Test
{
protected:
    // Builds and shows the card without starting any read, so a test can still choose the viewer
    // with showFor before it calls load.
    TargetHeroCardTest()
    {
        m_cubit = std::make_shared<DashboardTargetProgressCubit>(
            DashboardTargetSources{.targetForMonth = [this](QDateTime, QString) { return m_targets.next(); },
                                   .progressOf = [this](TargetModel, QDateTime) { return m_progress.next(); },
                                   .changeStreams = {}},
            m_clock, u"c1"_s, u"me"_s, u"s1"_s);
        m_card = std::make_unique<DashboardTargetHeroCard>(
            m_cubit, nullptr, m_clock,
            DashboardTargetHeroCard::Actions{
                .openDetail = [](const TargetModel &) {}, .openList = [] {}, .openOperations = {}});
        m_card->resize(900, 600);
        m_card->show();
    }

    // Starts a read and answers its two steps, the month's target and then its progress, leaving
    // the card with the given categories. It answers the latest request of each source rather than
    // number 0. The wait compares the two counts, so it holds as long as each earlier target read
    // was followed by a progress read.
    void load(std::vector<CategoryProgress> categories)
    {
        m_cubit->startListening();
        m_targets.resolve(m_targets.asked() - 1, listedTarget());
        ASSERT_TRUE(testing::settle([&] { return m_progress.asked() == m_targets.asked(); }));
        TargetProgressModel progress{
            .targetId = u"t1"_s, .totalWorkingDays = 20, .elapsedWorkingDays = 10, .remainingWorkingDays = 10};
        progress.categories = QList<CategoryProgress>(categories.begin(), categories.end());
        m_progress.resolve(m_progress.asked() - 1, progress);
        ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == DashboardTargetProgressStatus::success; }));
        // New content is shown by queued calls.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    testing::PendingAnswers<std::optional<TargetModel>> m_targets;
    testing::PendingAnswers<TargetProgressModel> m_progress;
    std::shared_ptr<DashboardTargetProgressCubit> m_cubit;
    std::unique_ptr<DashboardTargetHeroCard> m_card;
};

// An error and an empty month must look different: offering to set a target after a failed read
// would invite a second one for a month that may have its own. The button is therefore absent
// after the failure and present after an answer without a target.
TEST_F(TargetHeroCardTest, AFailedReadIsNeverAMonthWithoutTarget)
{
    m_cubit->startListening();
    m_targets.fail(0, std::make_exception_ptr(AppException(u"Errore nel recupero dell'obiettivo del mese: rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == DashboardTargetProgressStatus::failure; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(anyLabelContains(*m_card, u"Impossibile calcolare l'avanzamento del target."_s));
    EXPECT_EQ(m_card->findChild<QPushButton *>(u"setTargetButton"_s), nullptr);

    // Listening again starts a new read, whose answer is number 1.
    m_cubit->startListening();
    m_targets.resolve(1, std::nullopt);
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == DashboardTargetProgressStatus::noTarget; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(anyLabelContains(*m_card, u"Nessun obiettivo per Marzo 2025"_s));
    EXPECT_TRUE(anyLabelContains(*m_card, u"Imposta i target di questo negozio"_s));
    EXPECT_EQ(testing::iconOf(m_card->findChild<QLabel *>(u"targetCardNoTargetIcon"_s)), KorvanIcon::flag);
    const auto *set = m_card->findChild<QPushButton *>(u"setTargetButton"_s);
    ASSERT_NE(set, nullptr);
    // On the filled button the plus takes the colour of its words.
    EXPECT_EQ(set->icon().pixmap(24).toImage(),
              korvanIcon(KorvanIcon::add, buttonTextColour(KorvanThemeContext::of(set))).pixmap(24).toImage());
}

// The second target read fails once figures are on the card. The tile must remain and the error
// text must not take its place, unlike a failure on the very first read.
TEST_F(TargetHeroCardTest, AFailureAfterContentKeepsIt)
{
    load({category("mnp", 10, 10), category("al", 0, 10)});
    EXPECT_NE(m_card->findChild<QWidget *>(u"pacingTile_al"_s), nullptr);
    m_cubit->startListening();
    m_targets.fail(1, std::make_exception_ptr(AppException(u"rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return m_cubit->state().status == DashboardTargetProgressStatus::failure; }));
    // A widget given to deleteLater can still be found until its deferred deletion is sent.
    // Without this line the check could find a tile that is on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(m_card->findChild<QWidget *>(u"pacingTile_al"_s), nullptr);
    EXPECT_FALSE(anyLabelContains(*m_card, u"Impossibile calcolare"_s));
}

// All four categories stand at 10 of 10, so the card counts four in line and keeps their tiles
// folded away until the toggle is clicked.
TEST_F(TargetHeroCardTest, TheBannerCountsWhatIsInLine)
{
    StaffMemberModel manager = member("me", "Marta");
    manager.systemRole = SystemRole::manager;
    m_card->showFor(manager, StoreModel{.name = u"Centro"_s});
    load({category("mnp", 10, 10), category("al", 10, 10), category("nip", 10, 10), category("fin", 10, 10)});
    EXPECT_TRUE(anyLabelContains(*m_card, u"Il negozio è in linea con tutti i 4 obiettivi! 🎉"_s));
    EXPECT_TRUE(anyLabelContains(*m_card, u"Tutti gli obiettivi sono in linea col ritmo! 🎉"_s));
    EXPECT_TRUE(anyLabelContains(*m_card, u"Obiettivi di Centro per oggi"_s));
    EXPECT_EQ(testing::iconOf(m_card->findChild<QLabel *>(u"targetCardHeroIcon"_s)), KorvanIcon::trendingUp);
    EXPECT_EQ(testing::iconOf(m_card->findChild<QLabel *>(u"inLineBannerIcon"_s)), KorvanIcon::taskAlt);
    // A change of theme draws the banner's check again in the new theme's green.
    applyKorvanTheme(*m_card, korvanDarkTheme());
    // The old content has to be gone before the icon is looked up by name, or the one drawn for
    // the light theme could be found instead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const KorvanRoleColours &dark = KorvanThemeContext::of(m_card.get()).roles();
    EXPECT_EQ(m_card->findChild<QLabel *>(u"inLineBannerIcon"_s)->pixmap().toImage(),
              korvanIconPixmap(KorvanIcon::taskAlt, 22, dark.success).toImage());
    const auto *details = m_card->findChild<QPushButton *>(u"targetCardDetails"_s);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(
        details->icon().pixmap(24).toImage(),
        korvanIcon(KorvanIcon::chevronRight, buttonTextColour(KorvanThemeContext::of(details))).pixmap(24).toImage());
    EXPECT_EQ(m_card->findChild<QWidget *>(u"pacingTiles"_s), nullptr);
    m_card->findChild<QPushButton *>(u"inLineToggle"_s)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_NE(m_card->findChild<QWidget *>(u"pacingTiles"_s), nullptr);
    EXPECT_EQ(m_card->findChild<QWidget *>(u"pacingTiles"_s)
                  ->findChildren<QFrame *>(QRegularExpression(u"^pacingTile_"_s))
                  .size(),
              4);
    // The toggle is looked up again, since the click may have rebuilt the content it belonged to.
    EXPECT_EQ(m_card->findChild<QPushButton *>(u"inLineToggle"_s)->text(), u"Nascondi ▲"_s);
}

// The viewer is the member for whom the cubit was made, "me", and no entry of theirs is in the
// progress. Of the five categories only mnp has its store quota met, giving 1/5 taken and 4
// behind, even though the mnp tile shows 0 of 10 for the member.
TEST_F(TargetHeroCardTest, APersonalViewSharesTheStoreQuotas)
{
    m_card->showFor(member("me", "Luca"), std::nullopt);
    load({category("mnp", 10, 10), category("al", 0, 10), category("nip", 0, 10), category("fin", 0, 10),
          category("cb", 0, 10)});
    // Without an own entry the member sees the store's quotas with nothing counted yet.
    EXPECT_TRUE(anyLabelContains(*m_card, u"IL TUO RITMO PER OGGI"_s));
    EXPECT_TRUE(anyLabelContains(*m_card, u"Cosa portare a casa oggi, Luca"_s));
    EXPECT_TRUE(anyLabelContains(*m_card, u"Mancano 10 gg"_s));
    ASSERT_NE(m_card->findChild<QWidget *>(u"pacingTile_mnp"_s), nullptr);
    EXPECT_TRUE(anyLabelContains(*m_card->findChild<QWidget *>(u"pacingTile_mnp"_s), u"I tuoi: 0/10"_s));
    EXPECT_TRUE(anyLabelContains(*m_card, u"1/5 Presi"_s));
    EXPECT_TRUE(anyLabelContains(*m_card, u"4 Sotto ritmo"_s));
}

// On a phone-wide dashboard the card's pacing tiles stay inside it and none lies over another.
TEST_F(TargetHeroCardTest, NarrowTilesNeitherOverflowNorOverlap)
{
    m_card->resize(328, 600);
    StaffMemberModel manager = member("me", "Marta");
    manager.systemRole = SystemRole::manager;
    m_card->showFor(manager, StoreModel{.name = u"Centro"_s});
    // All four are far behind, so their tiles are visible without the toggle being clicked.
    load({category("mnp", 1, 10), category("al", 0, 10), category("nip", 2, 10), category("fin", 0, 10)});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QList<QFrame *> tiles;
    for (QFrame *tile : m_card->findChildren<QFrame *>(QRegularExpression(u"^pacingTile_"_s)))
        if (tile->isVisible())
            tiles.append(tile);
    ASSERT_EQ(tiles.size(), 4);
    for (int i = 0; i < tiles.size(); ++i) {
        const QRect placed(tiles[i]->mapTo(m_card.get(), QPoint(0, 0)), tiles[i]->size());
        SCOPED_TRACE(tiles[i]->objectName().toStdString());
        // QRect::right() is the last column inside the rectangle, left + width - 1, hence the 1
        // taken off the card's width.
        EXPECT_LE(placed.right(), m_card->width() - 1);
        EXPECT_GE(placed.left(), 0);
        // Starting at i + 1 looks at each pair once and keeps a tile from being compared with
        // itself.
        for (int j = i + 1; j < tiles.size(); ++j) {
            const QRect other(tiles[j]->mapTo(m_card.get(), QPoint(0, 0)), tiles[j]->size());
            EXPECT_FALSE(placed.intersects(other)) << tiles[j]->objectName().toStdString();
        }
    }
    for (QWidget *widget : m_card->findChildren<QWidget *>()) {
        if (widget->isVisible()) {
            // This point is one past the widget's last column, so it may equal the card's width,
            // unlike right() above.
            EXPECT_LE(widget->mapTo(m_card.get(), QPoint(widget->width(), 0)).x(), m_card->width())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
    }
}

// At the widths a phone-wide window gives the card, in the program's theme, the card keeps to its width: no part of
// it or of its tiles passes its right edge, no text is cut, and each tile's count and rate lie apart, on one line
// or one under the other.
TEST_F(TargetHeroCardTest, OnAPhoneWideWindowTheCardAndItsTilesKeepToItsWidth)
{
    applyKorvanTheme(*m_card, korvanLightTheme());
    StaffMemberModel manager = member("me", "Marta");
    manager.systemRole = SystemRole::manager;
    m_card->showFor(manager, StoreModel{.name = u"Centro Commerciale Le Vele"_s});
    // The long label is the hard case for the width. Its category is over its quota, 5 of 2, so it
    // is among those in line and the toggle has to be clicked for all five tiles to be there.
    load({CategoryProgress::calculate(u"contenuti"_s, u"Contenuti & Intrattenimento (Totale)"_s, 5, 2, 0, 10, 10, 20),
          category("mnp", 1, 10), category("al", 0, 10), category("nip", 2, 10), category("fin", 0, 10)});
    m_card->findChild<QPushButton *>(u"inLineToggle"_s)->click();
    // The card's width at the narrowest window, with the page's margins and scroll bar, and a little wider.
    for (const int width : {KorvanApp::kNarrowestWidth - 32, KorvanApp::kNarrowestWidth - 16, 480}) {
        SCOPED_TRACE(width);
        // The card rebuilds for its new width, the old content going once the event is over; the second resize
        // is the one a window makes once the card's least width is the new content's.
        for (int resize = 0; resize < 2; ++resize) {
            m_card->resize(width, 900);
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
        }
        EXPECT_EQ(m_card->width(), width) << "a card wider than its window";
        EXPECT_EQ(testing::pastTheRightEdge(*m_card).join(u'\n').toStdString(), "");
        for (const QLabel *label : m_card->findChildren<QLabel *>()) {
            // A wrapping label may spread over several lines, and rich text would be measured with
            // its tags, so a single line's width says nothing about either.
            if (!label->isVisible() || label->wordWrap() || Qt::mightBeRichText(label->text()))
                continue;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
        }
        const QList<QFrame *> tiles = m_card->findChildren<QFrame *>(QRegularExpression(u"^pacingTile_"_s));
        EXPECT_EQ(tiles.size(), 5);
        for (const QFrame *tile : tiles) {
            const QLabel *count = tile->findChild<QLabel *>(u"tileCount"_s);
            const QLabel *rate = tile->findChild<QLabel *>(u"tileRate"_s);
            // ASSERT guards the lookups, as both labels are dereferenced right after it.
            ASSERT_TRUE(count && rate) << tile->objectName().toStdString();
            const QRect countPlace(count->mapTo(tile, QPoint(0, 0)), count->size());
            const QRect ratePlace(rate->mapTo(tile, QPoint(0, 0)), rate->size());
            EXPECT_FALSE(countPlace.intersects(ratePlace))
                << tile->objectName().toStdString() << ": " << count->text().toStdString() << " over "
                << rate->text().toStdString();
        }
    }
}

// Follows one page through a failed first read, a good second one and a failed refresh, the
// answers 0, 1 and 2. The three members differ on purpose: one active with a quota, one inactive,
// and one whose staff record is missing.
TEST(TargetDetailScreenTest, ShowsTheProgressItHasAndListsOnlyActiveMembers)
{
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 18), QTime(9, 0)));
    testing::PendingAnswers<TargetProgressModel> computed;
    TargetModel target = listedTarget();
    StaffMemberModel gone = member("x", "Ex");
    gone.isActive = false;
    target.individualTargets = {{.staffId = u"a"_s, .staff = member("a", "Anna"), .metrics = {.mnp1 = 3}},
                                {.staffId = u"x"_s, .staff = gone},
                                {.staffId = u"n"_s}};
    // The target is handed over at the start and the source that would fetch it by id is left
    // empty, so the page has to work from the given one.
    auto cubit = std::make_shared<TargetDetailCubit>(
        TargetDetailSources{.targetById = {},
                            .progressOf = [&](TargetModel, QDateTime) { return computed.next(); },
                            .changeStreams = {}},
        clock, target);
    std::vector<QString> opened;
    TargetDetailScreen screen(cubit, {.back = [] {},
                                      .edit = [](const TargetModel &) {},
                                      .openOperations =
                                          [&](const TargetModel &, const CategoryProgress &category,
                                              std::optional<QString> staffId, std::optional<QString>) {
                                              // Notes the category and the member of each request;
                                              // no member id means the store's own figures,
                                              // written as "store".
                                              opened.push_back(category.key + u'/' + staffId.value_or(u"store"_s));
                                          }});
    screen.resize(1000, 800);
    screen.show();
    (void)cubit->init();
    computed.fail(0, std::make_exception_ptr(AppException(u"rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == TargetDetailStatus::failure; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(anyLabelContains(screen, u"Impossibile calcolare l'avanzamento del target."_s));

    // The button offered in place of the figures starts the calculation again, and that request is
    // number 1.
    screen.findChild<QPushButton *>(u"targetDetailNoProgressButton"_s)->click();
    TargetProgressModel progress{
        .targetId = u"t1"_s, .totalWorkingDays = 20, .elapsedWorkingDays = 10, .remainingWorkingDays = 10};
    progress.categories = {category("mnp", 12, 10), category("al", 0, 0)};
    // With neither threshold set, al is not an active category, which is why the page counts one
    // and not two.
    progress.categories[1].targetS2 = 0;
    // Anna's copy is taken before staffProgress is filled, so it holds the same categories and no
    // members of its own.
    TargetProgressModel anna = progress;
    anna.staffId = u"a"_s;
    progress.staffProgress = {anna};
    computed.resolve(1, progress);
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == TargetDetailStatus::ready; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(anyLabelContains(screen, u"1 categorie attive"_s));
    EXPECT_TRUE(anyLabelContains(screen, u"S1 Raggiunto! ✅"_s));
    EXPECT_TRUE(anyLabelContains(screen, u"RAGGIUNTO! 🎉"_s));
    // The projection carries the present rate on to the month's end: 12 in 10 of 20 working days
    // gives 12 / 10 x 20 = 24.
    EXPECT_TRUE(anyLabelContains(screen, u"Proiezione fine mese: ~24"_s));
    // The month, then the store's chip; each category's badge led by its pacing icon.
    EXPECT_EQ(screen.findChild<PageAppBar *>()->title(), u"Marzo 2025"_s);
    ASSERT_NE(screen.findChild<QLabel *>(u"targetDetailStoreChip"_s), nullptr);
    EXPECT_EQ(screen.findChild<QLabel *>(u"targetDetailStoreChip"_s)->text(), u"Negozio"_s);
    // With room, the month reads whole before the chip.
    const auto *month = screen.findChild<QLabel *>(u"pageTitle"_s);
    EXPECT_EQ(month->text(), u"Marzo 2025"_s);
    EXPECT_LE(month->geometry().right(), screen.findChild<QLabel *>(u"targetDetailStoreChip"_s)->x());
    ASSERT_NE(screen.findChild<QLabel *>(u"categoryBadgeIcon"_s), nullptr);
    EXPECT_FALSE(screen.findChild<QLabel *>(u"categoryBadgeIcon"_s)->pixmap().isNull());
    // The tabs' spacing goes by the window: 24 from 900 on, 16 below.
    const auto spacing = [&screen] {
        return screen.findChild<QWidget *>(u"category_mnp"_s)->parentWidget()->layout()->contentsMargins().left();
    };
    EXPECT_EQ(spacing(), 24);
    // One pixel below the limit and then exactly on it, which pins the limit itself to 900.
    screen.resize(899, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(spacing(), 16);
    screen.resize(900, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(spacing(), 24);
    // However wide the window, the column takes the page's width up to its own maximum of 1100.
    screen.resize(1920, 800);
    QCoreApplication::processEvents();
    EXPECT_GE(screen.findChild<QWidget *>(u"category_mnp"_s)->width(), 1000);
    screen.resize(900, 800);
    QCoreApplication::processEvents();
    // Clicks near the card's corner, away from its contents. On the store's tab the request must
    // come without a member.
    QTest::mouseClick(screen.findChild<QWidget *>(u"category_mnp"_s), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, std::vector<QString>{u"mnp/store"_s});

    // On the narrowest window both tabs read whole, with no scroll arrows over them.
    screen.resize(KorvanApp::kNarrowestWidth, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing::cutTabs(*screen.tabs()->tabBar()).join(u", "_s).toStdString(), "");
    screen.resize(900, 800);
    QCoreApplication::processEvents();

    screen.tabs()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // Anna and the member without a staff record are counted; the inactive one is neither counted
    // nor given a card.
    EXPECT_TRUE(anyLabelContains(screen, u"2 collaboratori"_s));
    EXPECT_NE(screen.findChild<QWidget *>(u"staffProgress_a"_s), nullptr);
    EXPECT_EQ(screen.findChild<QWidget *>(u"staffProgress_x"_s), nullptr);
    // Without a staff record there is no name to show, so a general word takes its place. The tags
    // are part of the label's text.
    EXPECT_TRUE(anyLabelContains(screen, u"<b>Addetto</b>"_s));
    EXPECT_TRUE(anyLabelContains(screen, u"Tutte le quote impostate a 0"_s));
    // Anna took her one category: on pace, with a full achievement bar five pixels high.
    QWidget *annaCard = screen.findChild<QWidget *>(u"staffProgress_a"_s);
    ASSERT_NE(annaCard->findChild<QLabel *>(u"staffAllOnPace"_s), nullptr);
    EXPECT_EQ(annaCard->findChild<QLabel *>(u"staffBehindChip"_s), nullptr);
    auto *achievement = annaCard->findChild<QProgressBar *>(u"staffAchievementBar"_s);
    ASSERT_NE(achievement, nullptr);
    EXPECT_EQ(achievement->height(), 5);
    // Twelve taken for a quota of ten still fills the bar exactly to its end.
    EXPECT_EQ(achievement->value(), achievement->maximum());

    // A failed refresh after figures keeps them and the chosen tab.
    (void)cubit->refresh();
    computed.fail(2, std::make_exception_ptr(AppException(u"rete"_s)));
    ASSERT_TRUE(testing::settle([&] { return cubit->state().status == TargetDetailStatus::failure; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.tabs()->currentIndex(), 1);
    EXPECT_FALSE(anyLabelContains(screen, u"Impossibile calcolare"_s));
}

} // namespace
} // namespace korvan
