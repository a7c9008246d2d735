/*
 * Opens dialogs over a shown page, clicks the page beside them and checks whether they go away
 * without having answered anything. A table row pairs a function that opens a sheet with a
 * predicate that looks for an answer, so one test body serves dialogs of unlike types. The fixture
 * holds what both sides share: the page the widgets are parented to, the client behind them and
 * the list of reported models. Teardown waits for the client's requests while those members still
 * exist.
 */
#include "core/update/manual_update_dialog.h"
#include "core/update/update_cubit.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/quick_product_dialog.h"
#include "features/master_data/products/ui/shared_model_section.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/ui/staff_selector_modal.h"

#include "fake_catalogue.h"
#include "holder_test_support.h"
#include "param_names.h"
#include "requests_in_flight.h"
#include "router_test_support.h"

#include <supabase/client.h>

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Declared ahead because the row's functions take the fixture, while the fixture is itself
// parameterised by the row.
class SheetClickOutsideTest;

// A sheet opened over a page, and whether a click beside it closes it with nothing.
struct OutsideClick
{
    const char *name;
    // Opens the sheet over the test's page; it is shown once this returns.
    std::function<QDialog *(SheetClickOutsideTest &test)> open;
    // Whether the sheet, if still there, or its host answered something: a member, a model, an installation.
    std::function<bool(SheetClickOutsideTest &test, const QDialog *sheet)> answered;
    bool closes = true;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const OutsideClick &row, std::ostream *out)
{
    *out << row.name;
}

class SheetClickOutsideTest : public ::testing::TestWithParam<OutsideClick>
{
public:
    // Public, like the members below, because the openers and predicates are free functions.
    QTemporaryDir dir;
    QWidget page;
    // Points at port 1 of the local machine, so what a sheet requests on opening stays off the
    // network.
    std::shared_ptr<supabase::Client> client =
        std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
    std::vector<QString> modelsReported;

protected:
    void SetUp() override
    {
        // Large enough to leave the page's top-left corner uncovered, which the test asserts
        // before it clicks there.
        page.resize(1200, 900);
        page.show();
    }
    void TearDown() override { EXPECT_TRUE(testing::waitForRequestsToEnd(*client)); }
};

QDialog *whoAreYou(SheetClickOutsideTest &test)
{
    auto staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(test.client),
                                              testing::sessionWithoutBackend(test.dir, false));
    auto *sheet = new StaffSelectorModal(staff, &test.page);
    sheet->open();
    return sheet;
}

bool memberChosen(SheetClickOutsideTest &, const QDialog *sheet)
{
    // The cast holds because the table pairs this predicate with whoAreYou alone. A sheet already
    // deleted counts as no choice.
    return sheet && static_cast<const StaffSelectorModal *>(sheet)->chosen().has_value();
}

QDialog *modelPicker(SheetClickOutsideTest &test)
{
    const CompanyIdSource company = [] { return std::optional(u"co"_s); };
    // The section is the sheet's host and reports into the fixture, so a choice can be seen even
    // after the sheet is gone.
    auto *section = new SharedModelSection(
        {.label = u"Modello da Riparare"_s,
         .onModelSelected = [&test](const QString &id, const QString &) { test.modelsReported.push_back(id); }},
        std::make_shared<ProductsCubit>(std::make_shared<testing::FakeCatalogue>(), company), &test.page);
    section->show();
    return section->openSheet();
}

bool modelReported(SheetClickOutsideTest &test, const QDialog *)
{
    return !test.modelsReported.empty();
}

// Captures the type by value, so one opener serves both update rows.
std::function<QDialog *(SheetClickOutsideTest &)> updateOf(UpdateType type)
{
    return [type](SheetClickOutsideTest &test) {
        // The installed 1.4.2 lies between 1.0.0 and 1.5.0 in both rows, which leaves the type as
        // their one difference.
        const UpdateInfo update{.type = type, .latestVersion = u"1.5.0"_s, .minVersion = u"1.0.0"_s};
        auto *dialog = new ManualUpdateDialog(
            update, u"v1.4.2"_s, std::make_shared<UpdateCubit>(test.client, UpdateCubit::kDialogTexts), &test.page);
        dialog->open();
        return dialog;
    };
}

bool installing(SheetClickOutsideTest &, const QDialog *sheet)
{
    // isVisibleTo ignores whether the sheet itself is hidden, so progress that began before the
    // sheet closed would still be noticed.
    return sheet && sheet->findChild<QWidget *>(u"updateProgress"_s)->isVisibleTo(sheet);
}

// A click on the page beside the sheet: while the sheet is shown its window is handed every click, those beyond its
// edge included, as for a menu.
TEST_P(SheetClickOutsideTest, AClickBesideTheSheetClosesItWithNothingWhereItMay)
{
    const OutsideClick &row = GetParam();
    // Turns null if the sheet deletes itself on closing, which the checks below allow for.
    const QPointer<QDialog> sheet = row.open(*this);
    ASSERT_TRUE(sheet && sheet->isVisible());
    const QPoint beside = page.mapToGlobal(QPoint(8, 8));
    ASSERT_FALSE(sheet->frameGeometry().contains(beside));

    // The position is relative to the sheet and may be negative: with its corner at (300, 200), a
    // click at (8, 8) becomes (-292, -192).
    QTest::mouseClick(sheet->windowHandle(), Qt::LeftButton, {}, sheet->mapFromGlobal(beside));
    if (row.closes) {
        EXPECT_TRUE(testing::settle([&sheet] { return !sheet || !sheet->isVisible(); }));
        EXPECT_TRUE(!sheet || sheet->result() == QDialog::Rejected);
    } else {
        // Gives a close that was merely queued the chance to happen before the sheet is declared
        // still open.
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet && sheet->isVisible());
    }
    EXPECT_FALSE(row.answered(*this, sheet.data()));
    // Does nothing if the sheet is already gone; otherwise it goes before teardown.
    delete sheet.data();
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetClickOutsideTest,
                         ::testing::Values(OutsideClick{"who are you", whoAreYou, memberChosen},
                                           OutsideClick{"model picker", modelPicker, modelReported},
                                           OutsideClick{"optional update", updateOf(UpdateType::optional), installing},
                                           OutsideClick{"mandatory update", updateOf(UpdateType::mandatory), installing,
                                                        false}),
                         testing::CaseName());

} // namespace
} // namespace korvan
