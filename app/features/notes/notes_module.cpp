/*
 * Wires the notes feature into the program: its services, root holder, two pages and menu entry.
 * The repository and the notes holder are created on first use and shared, so the board and the
 * editor work on the same holder. The editor page gets its writes as callbacks into that holder
 * and its staff choices from a separate read. When the session is no longer authenticated, the
 * holder drops its feeds and its notes.
 */
#include "features/notes/notes_module.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_ids.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/root/root_providers.h"
#include "core/widgets/message_page.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/notes/blocs/notes_cubit.h"
#include "features/notes/data/notes_repository.h"
#include "features/notes/ui/note_form_screen.h"
#include "features/notes/ui/notes_list_screen.h"

#include <supabase/client.h>

#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The active staff of the session's current store, read for the picker alone (the shared store staff
// may show another store by then), and the members already chosen wherever they work.
QCoro::Task<std::vector<StaffMemberModel>> pickableStaff(QStringList selected)
{
    // The parameter is taken by value because the coroutine outlives the call and strikes ids off
    // the list as it finds them.
    const std::shared_ptr<StaffRepository> staff = sl().get<StaffRepository>();
    const std::optional<QString> store = sessionStoreId();
    std::vector<StaffMemberModel> members;
    if (store && !store->isEmpty())
        members = co_await staff->getStaffMembersInStore(*store);
    // An inactive member stays only if already chosen, so an existing choice can still be seen and
    // unticked.
    std::erase_if(members, [&](const StaffMemberModel &m) {
        return !m.isActive && !selected.contains(m.id.value_or(QString()));
    });
    // What is left afterwards are chosen members the store read did not return. With A, B and D
    // chosen and A, B and C read, only D remains.
    for (const StaffMemberModel &m : members)
        selected.removeAll(m.id.value_or(QString()));
    const std::optional<QString> company = sessionCompanyId();
    // The company-wide read runs only when someone is still missing. It adds just those members,
    // active or not; an id found nowhere is left out.
    if (!selected.isEmpty() && company) {
        const std::vector<StaffMemberModel> everyone = co_await staff->getStaffMembers(*company, std::nullopt);
        for (const StaffMemberModel &m : everyone) {
            if (selected.contains(m.id.value_or(QString())))
                members.push_back(m);
        }
    }
    co_return members;
}

RoutePage notesBoard(AppRouter &router, QWidget *parent)
{
    // The session ids are passed as functions, not values, so the screen can ask for them when it
    // needs them.
    return RoutePage{.widget = new NotesListScreen(
                         router, sl().get<NotesCubit>(), sl().get<NotesRepository>(),
                         NotesListScreen::Session{.companyId = sessionCompanyId, .staffId = sessionStaffId},
                         sl().get<AppLifecycle>().get(), parent)};
}

RoutePage noteEditor(AppRouter &router, const RouteState &state, QWidget *parent)
{
    // The pointer form of any_cast gives null for an empty or different value, where the reference
    // form would throw. The id in the address is not used to find the note.
    const NoteModel *note = std::any_cast<NoteModel>(&state.extra);
    if (!note) {
        // The editor is opened with its note; a bare address (a typed location) has none.
        auto *page = new QWidget(parent);
        startMessagePage(*page, u"noteNotFound"_s, u"Nota non trovata"_s)->addStretch();
        return RoutePage{.widget = page};
    }
    const std::shared_ptr<NotesCubit> notes = sl().get<NotesCubit>();
    // Each callback shares ownership of the holder, so it still exists when the editor sends its
    // last write while closing.
    NoteEditor::Writes writes{.save = [notes](NoteModel n) { notes->saveNote(std::move(n)); },
                              .remove = [notes](QString id) { notes->deleteNote(std::move(id)); }};
    return RoutePage{.widget = new NoteFormScreen(router, *note, sessionCompanyId().value_or(QString()),
                                                  std::move(writes), &pickableStaff, Clock::system(), parent)};
}

} // namespace

FeatureModule notesModule()
{
    return {
        .name = u"notes"_s,
        .registerServices =
            [](ServiceLocator &registry) {
                // The factory runs at the first request, and the repository receives the session
                // functions, so it reads the ids in force at each call.
                registry.registerLazySingleton<NotesRepository>([] {
                    return std::make_shared<NotesRepository>(sl().get<supabase::Client>(), sessionCompanyId,
                                                             sessionStaffId);
                });
                registry.registerLazySingleton<NotesCubit>([] {
                    auto notes = std::make_shared<NotesCubit>(
                        NotesCubit::over(sl().get<NotesRepository>(), sessionCompanyId, sessionStaffId));
                    // The connection below captures plain pointers: a shared pointer to the holder
                    // inside it would keep the holder alive as long as the connection exists. With
                    // the holder as context object, Qt drops the connection when the holder is
                    // destroyed.
                    NotesCubit *holder = notes.get();
                    const std::shared_ptr<SessionCubit> session = sl().get<SessionCubit>();
                    SessionCubit *signedIn = session.get();
                    QObject::connect(signedIn, &StateHolder::changed, holder, [holder, signedIn] {
                        // Every status but authenticated counts as signed out here, so one
                        // member's notes do not stay in the holder for the next.
                        if (signedIn->state().status != SessionStatus::authenticated) {
                            // The feeds stop before the list is cleared; otherwise a later
                            // delivery could start a read that fills it again.
                            holder->stopListening();
                            holder->clear();
                        }
                    });
                    return notes;
                });
            },
        .provideRootHolders =
            [](RootProviders &providers) { providers.provide<NotesCubit>([] { return sl().get<NotesCubit>(); }); },
        .routes = {{u"/notes"_s, u"notes"_s, true,
                    [](AppRouter &router, const RouteState &, QWidget *parent) { return notesBoard(router, parent); }},
                   {u"/notes/edit/:id"_s, u"note-form"_s, false, &noteEditor}},
        .menuEntries = {{.label = u"Sticky Notes"_s,
                         .routeName = u"notes"_s,
                         .path = u"/notes"_s,
                         .group = MenuGroup::operations,
                         .position = 50}},
    };
}

} // namespace korvan
