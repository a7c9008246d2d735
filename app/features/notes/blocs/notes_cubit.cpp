/*
 * Holds the list of notes, reads it again whenever a feed delivers something, and queues the
 * writes of each note by its id. A delivery carries no data into the list; it only triggers a
 * reload. saveNote and deleteNote record what is wanted in the note's entry, and a single drain
 * coroutine per note carries it out. Failures of these writes end up in the list's error status.
 */
#include "features/notes/blocs/notes_cubit.h"

#include "core/blocs/launch.h"
#include "core/logging/log.h"
#include "features/notes/data/notes_repository.h"

#include <supabase/stream.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Pinned notes first; the order the backend gave is kept inside each group.
bool pinnedFirst(const NoteModel &a, const NoteModel &b)
{
    return a.isPinned && !b.isPinned;
}

} // namespace

// The base class is initialised before m_sources, so it copies load out of backend before backend
// is moved.
NotesCubit::NotesCubit(Sources backend, QObject *parent)
    : ListCubit<NoteModel>(backend.load, &pinnedFirst, parent), m_sources(std::move(backend))
{
}

NotesCubit::Sources NotesCubit::over(std::shared_ptr<NotesRepository> repository,
                                     std::function<std::optional<QString>()> companyId,
                                     std::function<std::optional<QString>()> staffId)
{
    return {
        .load = [repository] { return repository->getNotes(); },
        .save = [repository](NoteModel note) { return repository->saveNote(std::move(note)); },
        .remove = [repository](QString id) { return repository->deleteNote(std::move(id)); },
        .follow =
            [repository, companyId, staffId](QObject *parent) {
                // Both ids are asked for at each call, so feeds started after a new sign-in follow
                // the session of that moment.
                const std::optional<QString> company = companyId();
                const std::optional<QString> staff = staffId();
                if (!company || company->isEmpty() || !staff || staff->isEmpty())
                    return QList<supabase::TableStream *>();
                return QList<supabase::TableStream *>{repository->notesStream(parent, *company),
                                                      repository->boardChanges(parent, *company)};
            },
    };
}

void NotesCubit::startListening()
{
    // Without this a second call would add feeds beside the old ones, and each change would be
    // read twice.
    stopListening();
    launch(load());
    try {
        for (supabase::TableStream *feed :
             m_sources.follow ? m_sources.follow(this) : QList<supabase::TableStream *>()) {
            m_feeds.append(feed);
            connect(feed, &supabase::TableStream::data, this, [this] { refresh(); });
            connect(feed, &supabase::TableStream::error, this,
                    [](const QString &message) { logLine(u"Notes stream error: "_s + message); });
        }
    } catch (const std::exception &error) {
        logLine(errorText(error));
    }
}

void NotesCubit::stopListening()
{
    for (const QPointer<supabase::TableStream> &feed : std::as_const(m_feeds)) {
        // The feeds belong to their parent, so one may be gone already; the QPointer is null then.
        // deleteLater lets a feed finish a signal it may be emitting.
        if (feed) {
            feed->cancel();
            feed->deleteLater();
        }
    }
    m_feeds.clear();
}

void NotesCubit::refresh()
{
    launch(reload());
}

void NotesCubit::fail(const QString &text)
{
    // Starts from a copy of the current state, so only the status and the error text change.
    State next = state();
    next.status = ListStatus::error;
    next.error = text;
    emitState(std::move(next));
}

bool NotesCubit::isWriting(const QString &id) const
{
    // An entry stays in the map after its writes are done, so finding one is not enough: its flags
    // decide.
    const auto found = m_writes.find(id);
    return found != m_writes.end() &&
           (found->second.running || found->second.saveWaiting || found->second.deleteWaiting);
}

void NotesCubit::saveNote(NoteModel note)
{
    const QString id = note.id.value_or(QString());
    Writes &writes = m_writes[id];
    if (writes.deleted)
        return;
    // Replaces a save still waiting. With A under way, B and then C arriving, B is overwritten and
    // only A and C are written.
    writes.saveWaiting = std::move(note);
    if (!writes.running)
        launch(drain(id));
}

void NotesCubit::deleteNote(QString id)
{
    Writes &writes = m_writes[id];
    if (writes.deleted && !writes.deleteWaiting && !writes.running)
        return;
    // Never reset, so saveNote ignores this note from here on. A save already under way runs to
    // its end, and the deletion follows it.
    writes.deleted = true;
    writes.saveWaiting.reset();
    writes.deleteWaiting = true;
    if (!writes.running)
        launch(drain(id));
}

// Runs the note's waiting writes one after another until none is left.
QCoro::Task<> NotesCubit::drain(QString id)
{
    // Set before the first suspension, so a write requested meanwhile only fills the entry and
    // does not start a second drain.
    m_writes[id].running = true;
    for (;;) {
        Writes &writes = m_writes[id];
        std::optional<NoteModel> save;
        bool remove = false;
        if (writes.deleteWaiting) {
            writes.deleteWaiting = false;
            remove = true;
        } else if (writes.saveWaiting) {
            save = std::move(writes.saveWaiting);
            // A moved-from optional still counts as filled; without the reset the loop would save
            // an emptied note next.
            writes.saveWaiting.reset();
        } else {
            writes.running = false;
            co_return;
        }
        QString failure;
        // An exception leaving the loop would keep running set, and the note's later writes would
        // wait forever.
        try {
            if (remove)
                co_await m_sources.remove(id);
            else
                (void)co_await m_sources.save(std::move(*save));
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!failure.isEmpty())
            fail(failure);
    }
}

} // namespace korvan
