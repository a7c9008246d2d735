#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "core/time/clock.h"
#include "features/notes/models/note_model.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
class TableStream;
} // namespace supabase

namespace korvan {

// The notes of the session's company that the session's staff member may see, and their writes. The
// backend's row level security keeps the visibility rule; the filters here are a second check.
class NotesRepository final : public CoroutineOwner
{
public:
    using StaffIdSource = std::function<std::optional<QString>()>;

    // The clock gives each save's update time, the local wall-clock time without zone.
    NotesRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId, StaffIdSource staffId,
                    std::shared_ptr<Clock> clock = Clock::system());

    // The note and its collaborators in one transaction; answers the stored note's id. A stored note
    // keeps its creator and company whatever the record names.
    [[nodiscard]] QCoro::Task<QString> saveNote(NoteModel note);
    // Pinned first, then the most recently saved.
    [[nodiscard]] QCoro::Task<std::vector<NoteModel>> getNotes();
    [[nodiscard]] QCoro::Task<> deleteNote(QString id);

    // The company's notes the member may see, delivered whole at subscription and after each change.
    [[nodiscard]] supabase::TableStream *notesStream(QObject *parent, const QString &companyId) const;
    // One row per company, touched by every change of its notes, also those the member may no longer
    // see (a note made private or deleted), which the notes stream never delivers.
    [[nodiscard]] supabase::TableStream *boardChanges(QObject *parent, const QString &companyId) const;

    [[nodiscard]] static std::vector<NoteModel> visibleTo(std::vector<NoteModel> notes, const QString &staffId);

private:
    [[nodiscard]] QString currentStaffId() const;

    std::shared_ptr<supabase::Client> m_client;
    TableRepository<NoteModel> m_notes;
    StaffIdSource m_staffId;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvan
