#include "features/home/blocs/dashboard_note_list_cubit.h"

#include "features/home/blocs/dashboard_feed.h"
#include "features/notes/data/notes_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

DashboardNoteListCubit::Sources DashboardNoteListCubit::over(std::shared_ptr<NotesRepository> repository,
                                                             std::optional<QString> companyId,
                                                             std::optional<QString> staffId)
{
    Sources sources{.load = [repository] { return repository->getNotes(); },
                    .feedErrorLine = u"Dashboard notes stream error: "_s};
    if (!companyId || companyId->isEmpty() || !staffId || staffId->isEmpty())
        return sources;
    // The board's change row also tells of a note made private or deleted, which the notes feed never
    // delivers: without it such a note would stay on the card.
    sources.follow = [repository, company = *companyId](QObject *owner, const Sources::OnChange &onChange,
                                                        const Sources::OnError &onError) {
        followFeed(repository->notesStream(owner, company), onChange, onError);
        followFeed(repository->boardChanges(owner, company), onChange, onError);
    };
    return sources;
}

} // namespace korvan
