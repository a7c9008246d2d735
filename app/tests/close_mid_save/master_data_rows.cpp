/*
 * Covers the close-mid-save cases of targets, staff and stores, and holds the steps for a quick
 * product dialog. Opening a case puts members in the shop where it needs them, then builds the
 * program's holders, then the page over them. Staff and store holders are kept on the test, so
 * they outlive the form and their state can be checked after it has closed. The store and product
 * functions have external linkage, so that other files can build rows from them.
 */
#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/time/clock.h"
#include "core/widgets/korvan_text_field.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/data/product_repository.h"
#include "features/master_data/products/ui/quick_product_dialog.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/ui/staff_form_dialog.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/master_data/store/ui/store_form.h"
#include "features/targets/blocs/target_form_cubit.h"
#include "features/targets/data/targets_repository.h"

#include "closing_mid_save.h"
#include "shared_rows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNewStore = u"Negozio Alfa"_s;
const QString kNewBrand = u"Fairphone"_s;

// A member of the shop working in its store.
QString addMember(ClosingMidSave &test, const QString &name)
{
    // Inserted through the admin and not through the shop's client, so that this preparation is no
    // part of the save under test. The address is unique, so that several members can be added in
    // one run.
    const QString id = test.admin
                           ->insert(u"staff_members"_s, {{u"company_id"_s, test.tenant.companyId},
                                                         {u"name"_s, name},
                                                         {u"system_role"_s, u"user"_s},
                                                         {u"email"_s, uniqueEmail(u"member"_s)}})
                           .value(u"id"_s)
                           .toString();
    // Comes second because it links the store to the member by the id the first insert returned.
    test.admin->insert(u"staff_in_stores"_s, {{u"staff_member_id"_s, id}, {u"store_id"_s, test.tenant.storeId}});
    return id;
}

// The program's staff holder, its first read done.
std::shared_ptr<StaffCubit> staffOf(ClosingMidSave &test)
{
    // This also creates the program's session, which staffForm later takes from test.session.
    test.staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(test.client), test.signedInSession());
    // Nothing here asks for the read: the holder starts it by itself, so its status is what tells
    // that the list has arrived.
    EXPECT_TRUE(waitUntil([&test] { return test.staff->state().status == StaffStatus::success; }));
    return test.staff;
}

// The program's store holder, its first read done.
std::shared_ptr<StoreCubit> storesOf(ClosingMidSave &test)
{
    test.stores = std::make_shared<StoreCubit>(std::make_shared<StoreRepository>(test.client, test.company));
    // Unlike the staff holder, this one is told to load, and the load can be waited for directly.
    runTask(test.stores->loadStores());
    return test.stores;
}

// The target editor's holder on a page of its own, a new target of the store split between its two members.
QWidget *targetEditor(ClosingMidSave &test, QWidget *host)
{
    // The members must be stored before staffOf builds its holder below, or the holder's first
    // read would not list them.
    test.ids = {addMember(test, u"Anna"_s), addMember(test, u"Bruno"_s)};
    auto targets = std::make_shared<TargetsRepository>(test.client, test.company);
    auto *page = new QWidget(host);
    auto *holder = new TargetFormCubit(
        TargetFormSources::over(targets, std::make_shared<StaffRepository>(test.client), staffOf(test)),
        Clock::system(), page);
    // No target id is given, so the editor starts a new target. The edits below need the ready
    // state, hence the wait.
    runTask(holder->init(test.tenant.companyId, test.tenant.storeId, std::nullopt));
    EXPECT_EQ(holder->state().status, TargetFormStatus::ready);
    holder->updateStoreMetrics({.mnp1 = 10});
    // Equal weights split the store's 10 evenly: each member has 1.0 of a total of 2.0, so 10 *
    // 1.0 / 2.0 = 5, the quota targetWithItsQuotas looks for.
    holder->distributeMetrics({{test.ids.value(0), 1.0}, {test.ids.value(1), 1.0}});
    return page;
}

void saveTarget(ClosingMidSave &, QWidget *page)
{
    launch(page->findChild<TargetFormCubit *>()->save());
}

QStringList targetWithItsQuotas(ClosingMidSave &test)
{
    // Read through a repository made for the check, so nothing the editor held can stand in for
    // what is stored.
    const std::vector<TargetModel> stored =
        runTask(TargetsRepository(test.client, test.company).getStoreTargets(std::nullopt));
    // Without exactly one target there are no quotas to look through, so only the target is
    // reported.
    if (stored.size() != 1 || stored.front().metrics.mnp1 != 10)
        return {u"the store's target"_s};
    QStringList missing;
    for (const QString &member : test.ids) {
        const auto &shares = stored.front().individualTargets;
        // A quota counts only if both the member and the amount agree: a share of 10 for one
        // member and 0 for the other reports both.
        const bool quota = std::any_of(shares.begin(), shares.end(), [&member](const IndividualTargetModel &share) {
            return share.staffId == member && share.metrics.mnp1 == 5;
        });
        if (!quota)
            missing.append(u"the quota of "_s + member);
    }
    return missing;
}

// The staff form on a member of the shop, with the form's stores to choose from.
QWidget *staffForm(ClosingMidSave &test, QWidget *)
{
    // Added before the staff holder is built, since the form edits the member as found in that
    // holder's list.
    const QString member = addMember(test, u"Carla"_s);
    const std::shared_ptr<StoreCubit> stores = storesOf(test);
    const std::shared_ptr<StaffCubit> staff = staffOf(test);
    std::optional<StaffMemberModel> edited;
    for (const StaffMemberModel &listed : staff->state().allStaff) {
        if (listed.id == member)
            edited = listed;
    }
    EXPECT_TRUE(edited.has_value());
    // test.session is set by then only because staffOf asked for the session. The form gets no
    // parent, so it is a window of its own and the host goes unused.
    auto *form = new StaffFormDialog(staff, stores, test.session, edited);
    form->show();
    return form;
}

void submitStaff(ClosingMidSave &, QWidget *page)
{
    // Nothing was changed in the form: the refusal comes from the row's status, not from the data
    // sent.
    static_cast<StaffFormDialog *>(page)->submitButton()->click();
}

// The refusal is the staff holder's to tell, the form being gone.
QStringList refusalTold(ClosingMidSave &test)
{
    // Both are asked for, since an error status without an error to show would leave the user
    // untold.
    if (test.staff->state().status != StaffStatus::error || !test.staff->state().error)
        return {u"the refusal in the staff holder"_s};
    return {};
}

} // namespace

// A new store's form, its name typed.
QWidget *storeForm(ClosingMidSave &test, QWidget *)
{
    auto providers =
        std::make_shared<ProviderListCubit>(std::make_shared<ProviderRepository>(test.client, test.company));
    auto *form = new StoreForm(storesOf(test), providers, std::nullopt);
    form->show();
    // Typed key by key into the inner line edit, so the text reaches the form the way a user's
    // typing does.
    QTest::keyClicks(qobject_cast<QLineEdit *>(form->nameField()->editor()), kNewStore);
    return form;
}

void saveStore(ClosingMidSave &, QWidget *page)
{
    QTest::mouseClick(static_cast<StoreForm *>(page)->saveButton(), Qt::LeftButton);
}

QStringList storeStored(ClosingMidSave &test)
{
    const QJsonArray stored = test.rowsOf(u"stores"_s, u"company_id"_s, test.tenant.companyId);
    // The shop already has its tenant's store, so rows are counted by name and not in total. None
    // or two of the new store are both reported.
    return storedOnce(std::count_if(stored.begin(), stored.end(),
                                    [](const QJsonValue &row) { return row[u"name"_s].toString() == kNewStore; }),
                      u"the store"_s);
}

QStringList storeListed(ClosingMidSave &test)
{
    const std::vector<StoreModel> &listed = test.stores->state().stores;
    QStringList missing = storeStored(test);
    // A row on the stack is not enough: the program's list, which outlives the form, must show the
    // new store too.
    if (std::none_of(listed.begin(), listed.end(), [](const StoreModel &store) { return store.name == kNewStore; }))
        missing.append(u"the store in the program's list"_s);
    return missing;
}

// A model picker's quick creation of a new brand's model, over the program's catalogue holder, its names typed.
QWidget *quickProductDialog(ClosingMidSave &test, QWidget *host)
{
    auto catalogue =
        std::make_shared<ProductsCubit>(std::make_shared<ProductRepository>(test.client, test.company), test.company);
    // Parented to the host, unlike the staff and store forms, which stand alone.
    auto *dialog = new QuickProductDialog({}, catalogue, host);
    dialog->show();
    QTest::keyClicks(qobject_cast<QLineEdit *>(dialog->brandField()->editor()), kNewBrand);
    QTest::keyClicks(qobject_cast<QLineEdit *>(dialog->modelField()->editor()), u"Pixel"_s);
    return dialog;
}

void createProduct(ClosingMidSave &, QWidget *page)
{
    QTest::mouseClick(static_cast<QuickProductDialog *>(page)->createButton(), Qt::LeftButton);
}

QStringList productStored(ClosingMidSave &test)
{
    const QJsonArray brands = test.rowsOf(u"brands"_s, u"company_id"_s, test.tenant.companyId);
    const auto brand = std::find_if(brands.begin(), brands.end(), [](const QJsonValue &row) {
        // Letter case is ignored, so a brand stored as "FAIRPHONE" would also be found.
        return row[u"name"_s].toString().compare(kNewBrand, Qt::CaseInsensitive) == 0;
    });
    // A model is reached through its brand's id, so with no brand both are reported.
    if (brand == brands.end())
        return {u"the brand"_s, u"the model"_s};
    // Models are counted under the brand without comparing their names: none and two are both
    // reported as the model.
    if (test.rowsOf(u"models"_s, u"brand_id"_s, (*brand)[u"id"_s].toString()).size() != 1)
        return {u"the model"_s};
    return {};
}

namespace {

// The target and store rows let the held request go on, so their checks want the records stored.
// The staff row has it refused with 409 instead, and its check wants the error in the holder. That
// row names its fields because it sets one beyond the first five.
INSTANTIATE_TEST_SUITE_P(MasterData, ClosingMidSave,
                         ::testing::Values(SavingPage{"TargetEditorWhileTheTargetIsWritten", targetEditor, saveTarget,
                                                      u"POST /rest/v1/targets"_s, targetWithItsQuotas},
                                           // The fault this row was written for, a saver that read the holder
                                           // from the form's freed closure once the refusal came, reads freed
                                           // memory: the sanitizer build (scripts/sanitize.sh) fails every run, the
                                           // normal build only the runs in which that memory was reused (it
                                           // crashed in 2 of 3). In the normal build the format step refuses that
                                           // fault, a coroutine lambda that captures
                                           // (scripts/coroutine_lambda_check.py).
                                           SavingPage{.name = "StaffFormWhileARefusedSaveIsOnItsWay",
                                                      .open = staffForm,
                                                      .save = submitStaff,
                                                      .closesDuring = u"POST /rest/v1/rpc/save_staff_with_stores"_s,
                                                      .missing = refusalTold,
                                                      .refusedWith = 409},
                                           SavingPage{"StoreFormWhileTheNewStoreIsWritten", storeForm, saveStore,
                                                      u"POST /rest/v1/stores"_s, storeListed}),
                         rowName);

} // namespace
} // namespace korvan::testing
