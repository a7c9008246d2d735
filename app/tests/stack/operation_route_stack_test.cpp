/*
 * Opens the operation editor through its registered route and follows what a visit leaves in the
 * database. The fixture puts one session into both the service locator and the router, builds the
 * module's routes and adds a plain page at "/", so a return to that location tells that the editor
 * has closed. The tests push the route with a new record, with an id alone, or with an id and a
 * partly loaded operation, then act on the live screen. Rows are read through the admin access,
 * and waits are needed throughout because the editor's requests finish later than the calls that
 * start them.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/config/public_address.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/utils/url_launcher.h"
#include "core/widgets/page_app_bar.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/operations_module.h"
#include "features/operations/ui/operation_details_section.h"
#include "features/operations/ui/operation_form_screen.h"

#include "modal_script.h"
#include "program_services.h"
#include "staff_on_stack.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The editor's route as the program builds it from the registry, over the signed-in shop's session.
class OperationRouteOnStack : public testing::StaffOnStack
{
protected:
    void SetUp() override
    {
        StaffOnStack::SetUp();
        if (noStack())
            return;
        m_session = sessionOver(m_client);
        // The services must be registered before a page is pushed, since the pages built by the
        // module's routes find what they need in the locator.
        testing::registerProgramServices(m_client);
        sl().registerSingleton<SessionCubit>(m_session);
        sl().registerSingleton<PreferencesStore>(
            std::make_shared<PreferencesStore>(m_dir.filePath(u"route-preferences.json"_s)));
        sl().registerLazySingleton<UrlLauncher>([] { return std::make_shared<UrlLauncher>(); });
        sl().registerSingleton<PublicAddress>(std::make_shared<PublicAddress>(QUrl(u"https://shop.example"_s)));
        std::vector<RouteDefinition> routes = operationsModule().routes;
        // The page beneath the editor: leaving the editor needs somewhere to go back to.
        routes.push_back({u"/"_s, u"home"_s, false, [](AppRouter &, const RouteState &, QWidget *parent) {
                              return RoutePage{new QLabel(parent)};
                          }});
        m_router = std::make_unique<AppRouter>(m_session, std::move(routes), u"/"_s, &m_host);
        // The host and the router's content get a real size and are shown, so the screen is laid
        // out as a visible page.
        m_host.resize(1000, 800);
        m_router->content()->resize(1000, 800);
        m_host.show();
    }
    void TearDown() override
    {
        // The router goes first because its pages may still use services from the locator. After a
        // skipped set-up it is null, and resetting it does nothing.
        m_router.reset();
        sl().reset();
        StaffOnStack::TearDown();
    }

    // Null when another kind of page is current, so tests assert it after a push before relying on
    // it.
    OperationFormScreen *editor() const { return qobject_cast<OperationFormScreen *>(m_router->currentPage()); }
    qsizetype myOperations() { return m_admin->select(u"operations"_s, u"company_id"_s, m_tenant.companyId).size(); }
    // The new row is stored before its answer reaches the editor, which then names the member as stored.
    bool editorHasItsRow()
    {
        // Read once before the wait, as the name does not change while the editor loads.
        const QString storedName = m_admin->select(u"staff_members"_s, u"id"_s, m_tenant.staffId)
                                       .first()
                                       .toObject()
                                       .value(u"name"_s)
                                       .toString();
        return testing::waitUntil([&] {
            return myOperations() == 1 && editor()->appBar()->title() == u"Addetto selezionato: "_s + storedName;
        });
    }

    // Declared before the router, so it is destroyed after it even when the tear-down has not
    // cleared the router.
    QWidget m_host;
    std::shared_ptr<SessionCubit> m_session;
    std::unique_ptr<AppRouter> m_router;
};

TEST_F(OperationRouteOnStack, ANewOperationFromTheQuickActionIsTheActingMembersAndLeavesNoEmptyRow)
{
    StaffMemberModel acting;
    acting.id = m_tenant.staffId;
    acting.name = u"Commessa"_s;
    // The path parameter "new" asks for a fresh operation, and the extra carries the member it is
    // made for.
    m_router->pushNamed(u"operation-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{acting}));
    ASSERT_NE(editor(), nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return myOperations() == 1; }));
    const QJsonObject row = m_admin->select(u"operations"_s, u"company_id"_s, m_tenant.companyId).first().toObject();
    EXPECT_EQ(row.value(u"staff_id"_s).toString(), m_tenant.staffId);
    EXPECT_EQ(row.value(u"store_id"_s).toString(), m_session->state().currentStore->id.value_or(QString()));
    // Hidden from the dashboard until it is explicitly saved, so a row created just by opening the
    // editor does not show there.
    EXPECT_FALSE(row.value(u"show_in_dashboard"_s).toBool());
    // The name read back with the row wins over the one the opener passed.
    const QString storedName =
        m_admin->select(u"staff_members"_s, u"id"_s, m_tenant.staffId).first().toObject().value(u"name"_s).toString();
    // The row reaches the database before its answer reaches the editor.
    EXPECT_TRUE(testing::waitUntil([&] {
        return editor()->appBar()->title() == u"Addetto selezionato: "_s + storedName;
    })) << editor()->appBar()->title().toStdString();

    editor()->requestLeave();
    ASSERT_TRUE(testing::waitUntil([&] { return m_router->location() == u"/"_s; }));
    // Waited for apart from the location, since the page can close before the removal has reached
    // the database.
    ASSERT_TRUE(testing::waitUntil([&] { return myOperations() == 0; })) << "nothing entered, nothing kept";
}

TEST_F(OperationRouteOnStack, AnOperationWithContentStaysAndOpensAgainByItsId)
{
    StaffMemberModel acting;
    acting.id = m_tenant.staffId;
    acting.name = u"Commessa"_s;
    m_router->pushNamed(u"operation-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{acting}));
    // Typing starts only once the row's answer is in, so the note cannot race with the creation.
    ASSERT_TRUE(editorHasItsRow());
    editor()->noteField()->setPlainText(u"ICCID 8939010000000000001"_s);
    // Replaces the first question with a fixed answer; the second one, about the missing lines,
    // stays a real dialog.
    editor()->setLeaveQuestion([](QWidget *) { return UnsavedChangesAction::saveAndClose; });
    // No lines: the editor asks once more before it saves and closes.
    testing::ModalScript goOn({[](QDialog &dialog) {
        // The button is looked up by its text, so a changed label means nothing gets clicked.
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == u"Salva e chiudi comunque"_s)
                button->click();
    }});
    editor()->requestLeave();
    // Read without waiting: the dialog opens and is answered inside requestLeave, which is why the
    // script has to be in place before that call.
    EXPECT_EQ(goOn.dialogsSeen(), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return m_router->location() == u"/"_s; }));
    const QJsonObject row = m_admin->select(u"operations"_s, u"company_id"_s, m_tenant.companyId).first().toObject();
    EXPECT_EQ(row.value(u"note"_s).toString(), u"ICCID 8939010000000000001"_s);
    EXPECT_TRUE(row.value(u"show_in_dashboard"_s).toBool());

    // Opened by the id alone, with no extra, so the note shown next must come from the database.
    m_router->pushNamed(u"operation-form"_s, {{u"id"_s, row.value(u"id"_s).toString()}});
    ASSERT_NE(editor(), nullptr);
    ASSERT_TRUE(
        testing::waitUntil([&] { return editor()->noteField()->toPlainText() == u"ICCID 8939010000000000001"_s; }));
    // This editor has no prepared answer: nothing was changed in it, so it is expected to close
    // without asking.
    editor()->requestLeave();
    ASSERT_TRUE(testing::waitUntil([&] { return m_router->location() == u"/"_s; }));
    EXPECT_EQ(myOperations(), 1) << "an operation opened by its id is never removed by leaving it";
}

TEST_F(OperationRouteOnStack, ACardOfAListNarrowedByLineTypeOpensTheWholeOperationAndKeepsEveryLine)
{
    const std::shared_ptr<OperationsRepository> operations = sl().get<OperationsRepository>();
    const StoreModel store = *m_session->state().currentStore;
    OperationModel sale = testing::runTask(operations->createNewOperation(m_tenant.staffId, store));
    for (const OperationType type : {OperationType::al, OperationType::energy}) {
        OperationDetailModel line;
        line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        line.type = type;
        sale.details.append(line);
    }
    (void)testing::runTask(operations->updateOperation(sale));
    // The list filtered by energy lines carries only the energy line of each operation it shows.
    const PaginatedOperations energy = testing::runTask(operations->fetchPaginatedOperations(
        m_tenant.companyId, 20, 1, std::nullopt, {.detailType = OperationType::energy}));
    ASSERT_EQ(energy.operations.size(), 1);
    ASSERT_EQ(energy.operations.first().details.size(), 1);

    // The extra is the narrowed copy with one line of two. An editor that took it as the whole
    // operation would save one line, and an update removes the lines it is not given.
    m_router->pushNamed(u"operation-form"_s, {{u"id"_s, *sale.id}}, {}, RouteExtra(energy.operations.first()));
    ASSERT_NE(editor(), nullptr);
    // The count of two shows that the full operation has replaced the narrowed copy. The note is
    // typed after that, so the automatic save starts from both lines.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return editor()->detailsSection()->titleLabel()->text() == u"Dettagli Servizi (2)"_s; }));
    editor()->noteField()->setPlainText(u"seriale 356789"_s);
    // The indicator turns to saved when the automatic save has been answered, so the rows read
    // below already hold its result.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return editor()->autoSaveIndicator()->property("autoSaveState").toString() == u"saved"_s; }));
    EXPECT_EQ(m_admin->select(u"operation_details"_s, u"operation_id"_s, *sale.id).size(), 2)
        << "saving the note removed the lines the filter had left out";
    EXPECT_EQ(m_admin->select(u"operations"_s, u"id"_s, *sale.id).first().toObject().value(u"note"_s).toString(),
              u"seriale 356789"_s);
}

} // namespace
} // namespace korvan
