/*
 * Works the shipping sheet and the quick centre dialog through their real widgets, as a user
 * would, and checks both what is shown and what reached the cubit. Opening fills the fake
 * repository, builds a cubit on the bench and puts the sheet on top of it; input then travels from
 * widget to cubit to repository, and the resulting state comes back to the widgets. Widgets are
 * found by object name, so renaming one in the interface breaks the lookups here. Choices in a
 * drop-down have to be announced with its activated signal, which setting the index in code does
 * not send.
 */
#include "features/tickets/ui/quick_provider_dialog.h"
#include "features/tickets/ui/ticket_shipping_modal.h"

#include "core/theme/korvan_theme.h"
#include "core/widgets/eliding_line_edit.h"
#include "core/widgets/korvan_drop_down_field.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"

#include "holder_test_support.h"
#include "screen_theme_check.h"
#include "shown_icons.h"
#include "ticket_shipping_fakes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Searches the whole tree below the parent by type and name. It uses EXPECT because a fatal
// assertion may stand only in a function returning void.
template<typename W>
W *child(const QWidget &parent, const QString &name)
{
    W *found = parent.findChild<W *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Replaces the field's text with real key presses, so the handlers for edited text run as they do
// for a user. An empty text only clears the field.
void type(const QWidget &parent, const QString &field, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(child<KorvanTextField>(parent, field)->editor());
    line->clear();
    QTest::keyClicks(line, text);
}

// Reads the text as it stands in the field, before any trimming.
QString typed(const QWidget &parent, const QString &field)
{
    return child<KorvanTextField>(parent, field)->text();
}

class TicketShippingModalTest : public ::testing::Test
{
protected:
    // Returns void so that it can use ASSERT. The centres are stored first, because the repository
    // hands out a copy when they are fetched.
    void open(std::vector<ProviderModel> centres, TicketShippingModal::AskForCentre ask = {})
    {
        bench.repository->centres = std::move(centres);
        cubit = std::make_unique<TicketShippingCubit>(bench.services(),
                                                      std::vector<TicketModel>{shippable("t1"), shippable("t2")});
        modal =
            std::make_unique<TicketShippingModal>(cubit.get(), QStringList{u"t1"_s, u"t2"_s}, nullptr, std::move(ask));
        modal->show();
        ASSERT_TRUE(settle([&] { return cubit->state().status == TicketShippingStatus::initial; }));
    }

    // Gives an empty string when no bar is shown, so comparing with QString() also checks that
    // there is none.
    [[nodiscard]] QString snack() const
    {
        const SnackBar *bar = SnackBar::current(modal.get());
        return bar ? bar->text() : QString();
    }

    // Members are destroyed in reverse order: the sheet first, as it was given a plain pointer to
    // the cubit, then the cubit, then the bench its callbacks point into.
    ShippingBench bench;
    std::unique_ptr<TicketShippingCubit> cubit;
    std::unique_ptr<TicketShippingModal> modal;
};

// With nothing to choose, the form itself stops the click: the error appears under the drop-down
// and no number is drawn.
TEST_F(TicketShippingModalTest, WithoutRepairCentresTheButtonAsksForOneAndCallsNothing)
{
    open({});
    EXPECT_EQ(child<QLabel>(*modal, u"ticketCount"_s)->text(), u"2 ticket pronti per il laboratorio"_s);
    EXPECT_EQ(child<QComboBox>(*modal, u"providerChoice"_s)->count(), 0);
    child<QPushButton>(*modal, u"shipButton"_s)->click();
    // Asks whether the label would show within the sheet, whatever the state of the window around
    // it.
    EXPECT_TRUE(child<QLabel>(*modal, u"providerError"_s)->isVisibleTo(modal.get()));
    EXPECT_EQ(child<QLabel>(*modal, u"providerError"_s)->text(), u"Campo obbligatorio"_s);
    EXPECT_EQ(bench.drawn, 0);
    EXPECT_TRUE(bench.repository->shipments.empty());
}

// Both drop-downs keep their labels in view once chosen; each field and the header carry their glyphs.
TEST_F(TicketShippingModalTest, TheDropDownsKeepTheirLabelsAfterAChoiceBesideTheirIcons)
{
    open({centre("Lab", {site("Sede", true)})});
    auto *providers = child<QComboBox>(*modal, u"providerChoice"_s);
    // Setting the index only changes what is displayed; the signal on the next line is what tells
    // the sheet that a user chose.
    providers->setCurrentIndex(0);
    Q_EMIT providers->activated(0);
    // The names are plain literals because they also serve as the message when a check fails.
    const struct
    {
        const char *field;
        QString label;
        KorvanIcon icon;
    } fields[] = {{"providerChoiceField", u"Seleziona Centro Riparazioni"_s, KorvanIcon::storefront},
                  {"locationChoiceField", u"Sede di destinazione"_s, KorvanIcon::locationOn}};
    for (const auto &[name, label, icon] : fields) {
        const auto *field = child<KorvanDropDownField>(*modal, QLatin1String(name));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->label(), label);
        EXPECT_TRUE(field->isVisible()) << name;
        // A chosen entry must be showing, since the point is that the label remains beside it.
        EXPECT_FALSE(field->box()->currentText().isEmpty()) << name;
        EXPECT_TRUE(showsIcon(*field, icon)) << name;
    }
    EXPECT_EQ(iconOf(child<QLabel>(*modal, u"docDateIcon"_s)), KorvanIcon::calendar);
    EXPECT_EQ(iconOf(child<QLabel>(*modal, u"dialogTitleIcon"_s)), KorvanIcon::locationOn);
}

TEST_F(TicketShippingModalTest, AManualNumberLeftBlankShowsTheRedBarAndKeepsWhatWasTyped)
{
    open({centre("Lab", {site("Sede", true)})});
    auto *providers = child<QComboBox>(*modal, u"providerChoice"_s);
    providers->setCurrentIndex(0);
    Q_EMIT providers->activated(0);
    // The centre's only site was chosen along with it, without touching the second drop-down.
    EXPECT_EQ(child<QComboBox>(*modal, u"locationChoice"_s)->currentText(), u"Sede"_s);
    child<QAbstractButton>(*modal, u"autoNumber"_s)->click();
    EXPECT_FALSE(cubit->state().isAutoNumber);
    type(*modal, u"notes"_s, u"Busta"_s);
    // "x" is no number, so the document keeps its count of 1, as checked at the end.
    type(*modal, u"packageCount"_s, u"x"_s);
    child<QPushButton>(*modal, u"shipButton"_s)->click();
    EXPECT_EQ(snack(), u"Inserisci il numero DDT."_s);
    // Removes the first bar so that the next one can only come from the second click. Both
    // refusals carry the same message, and it has to be shown again even though the text did not
    // change.
    delete SnackBar::current(modal.get());
    ASSERT_EQ(snack(), QString());
    child<QPushButton>(*modal, u"shipButton"_s)->click();
    EXPECT_EQ(snack(), u"Inserisci il numero DDT."_s);
    EXPECT_EQ(typed(*modal, u"notes"_s), u"Busta"_s);
    // The refusal leaves the form alone, and the note had already reached the cubit while it was
    // typed.
    EXPECT_EQ(cubit->state().document.notes, u"Busta"_s);
    EXPECT_EQ(cubit->state().document.packageCount, 1);
    EXPECT_TRUE(modal->isVisible());
}

// The comma serves as a decimal mark: "2,5" becomes 2.5. Text that cannot be read raises the
// field's error and leaves the last good weight in the document.
TEST_F(TicketShippingModalTest, WeightReadsCommasClearsWhenEmptiedAndRefusesUnreadableText)
{
    open({centre("Lab", {site("Sede", true)})});
    auto *weight = qobject_cast<ElidingLineEdit *>(child<KorvanTextField>(*modal, u"weight"_s)->editor());
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->accessibleName(), u"Peso"_s);
    EXPECT_EQ(weight->suffix(), u"Kg"_s);
    type(*modal, u"weight"_s, u"2,5"_s);
    EXPECT_EQ(cubit->state().document.weight, 2.5);
    // Typed on after the number: the text no longer reads as a weight and the last one stays.
    QTest::keyClicks(child<KorvanTextField>(*modal, u"weight"_s)->editor(), u"kg"_s);
    EXPECT_EQ(cubit->state().document.weight, 2.5);
    EXPECT_TRUE(child<KorvanTextField>(*modal, u"weight"_s)->errorText());
    auto *providers = child<QComboBox>(*modal, u"providerChoice"_s);
    // The centre and its only site are chosen here, so the unreadable weight is the one thing left
    // to stop the shipment.
    Q_EMIT providers->activated(0);
    child<QPushButton>(*modal, u"shipButton"_s)->click();
    // Without this refusal the document would go out with 2.5 while the field reads "2,5kg".
    EXPECT_EQ(bench.drawn, 0);
    EXPECT_EQ(typed(*modal, u"weight"_s), u"2,5kg"_s);
    // An emptied field is not an error: it takes the weight out of the document.
    type(*modal, u"weight"_s, QString());
    EXPECT_FALSE(cubit->state().document.weight);
}

TEST_F(TicketShippingModalTest, TheButtonIsDisabledWhileShippingAndTheSheetClosesShipped)
{
    // Leaves the shipment waiting for its number, so the busy button can be looked at before the
    // sheet closes.
    bench.answerNumbersAtOnce = false;
    open({centre("Lab", {site("Sede", true)})});
    Q_EMIT child<QComboBox>(*modal, u"providerChoice"_s)->activated(0);
    auto *ship = child<QPushButton>(*modal, u"shipButton"_s);
    // Looked up anew on each call, because the spinner need not exist before the first click.
    const auto spinner = [&] { return ship->findChild<ProgressSpinner *>(); };
    EXPECT_TRUE(spinner() == nullptr || !spinner()->isVisible());
    ship->click();
    EXPECT_FALSE(ship->isEnabled());
    // A white spinner stands where the lorry was; the words stay.
    ASSERT_NE(spinner(), nullptr);
    EXPECT_TRUE(spinner()->isVisible());
    EXPECT_EQ(ship->text(), u"GENERA DDT E SPEDISCI"_s);
    // A click on a disabled button does nothing, so the count below stays at 1 and no second
    // number is spent.
    ship->click();
    EXPECT_EQ(bench.drawn, 1);
    bench.numbers.resolve(0, u"DDT 7/2025"_s);
    // Answering the number lets the store and the print run; the sheet closes itself once that has
    // succeeded.
    ASSERT_TRUE(settle([&] { return !modal->isVisible(); }));
    EXPECT_EQ(modal->result(), QDialog::Accepted);
    EXPECT_EQ(bench.repository->shipments.size(), 1U);
}

TEST_F(TicketShippingModalTest, ACentreMadeOnTheSpotIsChosenWithItsSite)
{
    // Stands in for the dialog that asks for a new centre and answers at once with what a user
    // would have typed.
    open({centre("Zeta", {site("z", true)})}, [](QWidget *) {
        return std::optional(QuickRepairCenter{.address = u"Via Roma 15"_s, .name = u"Lab Nuovo"_s});
    });
    child<QAbstractButton>(*modal, u"addCentre"_s)->click();
    // Two centres are Zeta and the new one; waiting for the count means the drop-downs are read
    // after the creation has been answered.
    ASSERT_TRUE(settle([&] { return cubit->state().availableProviders.size() == 2; }));
    EXPECT_EQ(child<QComboBox>(*modal, u"providerChoice"_s)->currentText(), u"Lab Nuovo"_s);
    // The site's name comes from the fake repository, which gives each quick centre one main site.
    EXPECT_EQ(child<QComboBox>(*modal, u"locationChoice"_s)->currentText(), u"Sede Principale"_s);
}

// The repair centres' list, opened with a click on its drop-down, is a window of its own: in either theme it draws the
// whole of itself on the theme's surface, instead of its entries over the form's texts.
TEST_F(TicketShippingModalTest, TheOpenListOfRepairCentresDrawsItsOwnSurfaceInEitherTheme)
{
    const struct
    {
        const char *name;
        const KorvanTheme &theme;
    } themes[] = {{"light", korvanLightTheme()}, {"dark", korvanDarkTheme()}};
    // The bench is shared by both passes, while each gets a new cubit and a new sheet.
    for (const auto &[name, theme] : themes) {
        // Applied before the sheet is built, so its widgets start out in the theme being checked.
        applyKorvanTheme(*qApp, theme);
        open({centre("Lab Centrale", {site("Sede", true)}), centre("Officina Nord", {site("Sede", true)})});
        auto *providers = child<QComboBox>(*modal, u"providerChoice"_s);
        QTest::mouseClick(providers, Qt::LeftButton);
        // The list sits inside a popup with a top-level window of its own, and that window is what
        // has to be opaque.
        QWidget *list = providers->view()->window();
        ASSERT_TRUE(settle([list] { return list->isVisible(); })) << name;
        EXPECT_EQ(host::seeThroughFaults(*list).join(u"; "_s).toStdString(), "") << name;
        const QImage drawn = list->grab().toImage();
        QHash<QRgb, int> shares;
        // Counts how many pixels have each colour. Text and highlight cover less than the
        // background, so the most frequent colour is the one the list is painted on.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ++shares[drawn.pixel(x, y)];
        const auto most = std::max_element(shares.cbegin(), shares.cend());
        // Compared as colour names in plain strings, so a failure prints two readable values.
        EXPECT_EQ(QColor(most.key()).name().toStdString(), theme.scheme.surface.name().toStdString()) << name;
        // Closes the popup before the next pass opens another sheet.
        providers->hidePopup();
    }
    // The theme belongs to the whole application, so light is put back for the tests that run
    // after this one.
    applyKorvanTheme(*qApp, korvanLightTheme());
}

// Rejecting before the button was pressed leaves the repository untouched; closing during a
// shipment is another matter, covered by the cubit's tests.
TEST_F(TicketShippingModalTest, DismissingTheSheetShipsNothing)
{
    open({centre("Lab", {site("Sede", true)})});
    modal->reject();
    EXPECT_EQ(modal->result(), QDialog::Rejected);
    EXPECT_TRUE(bench.repository->shipments.empty());
}

// Uses no fixture, since the dialog only collects texts and hands them back without a cubit.
TEST(QuickProviderDialog, RefusesABlankNameAndAnswersTrimmedTextsWithTheProvinceInCapitals)
{
    QuickProviderDialog dialog;
    dialog.show();
    const struct
    {
        // The field icons are looked up inside their own field, because both carry the same object
        // name.
        QWidget *widget;
        KorvanIcon icon;
    } icons[] = {{child<QLabel>(dialog, u"dialogTitleIcon"_s), KorvanIcon::addBusiness},
                 {child<KorvanTextField>(dialog, u"centreName"_s)->findChild<QLabel *>(u"korvanFieldIcon"_s),
                  KorvanIcon::storefront},
                 {child<KorvanTextField>(dialog, u"centreAddress"_s)->findChild<QLabel *>(u"korvanFieldIcon"_s),
                  KorvanIcon::locationOn},
                 {child<QPushButton>(dialog, u"saveCentre"_s), KorvanIcon::check}};
    for (const auto &[widget, icon] : icons)
        EXPECT_EQ(iconOf(widget), icon);
    // Blanks alone do not count as a name, though the field is not empty.
    type(dialog, u"centreName"_s, u"   "_s);
    type(dialog, u"centreAddress"_s, u" Via Roma 15 "_s);
    type(dialog, u"centreCity"_s, u" Milano"_s);
    type(dialog, u"centreProvince"_s, u"mi "_s);
    child<QPushButton>(dialog, u"saveCentre"_s)->click();
    EXPECT_EQ(child<KorvanTextField>(dialog, u"centreName"_s)->errorText(), u"Campo obbligatorio"_s);
    EXPECT_TRUE(dialog.isVisible());
    // Trimming happens in the answer and not in the fields, so a refused dialog still shows
    // exactly what was typed.
    EXPECT_EQ(typed(dialog, u"centreAddress"_s), u" Via Roma 15 "_s);

    // Only the name and the province are typed again; street and city come from the first round
    // and so prove that the refusal kept them.
    type(dialog, u"centreName"_s, u" Lab Centrale "_s);
    type(dialog, u"centreProvince"_s, u"mi"_s);
    child<QPushButton>(dialog, u"saveCentre"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QuickRepairCenter answer = dialog.answer();
    EXPECT_EQ(answer.name, u"Lab Centrale"_s);
    EXPECT_EQ(answer.address, u"Via Roma 15"_s);
    EXPECT_EQ(answer.city, u"Milano"_s);
    // "mi" is typed and "MI" answered.
    EXPECT_EQ(answer.province, u"MI"_s);
    // A field left untouched is answered as an empty string.
    EXPECT_EQ(answer.zipCode, QString());
}

} // namespace
} // namespace korvan::testing
