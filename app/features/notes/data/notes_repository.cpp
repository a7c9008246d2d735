/*
 * Reads, saves and deletes notes through a table repository bound to the session's company, and
 * opens the two change feeds on the client directly. Reading asks the backend for the visible
 * notes and falls back to filtering the company's notes locally if that query fails. Saving goes
 * through one backend function that takes the note and its collaborators together. A missing staff
 * id stops a read with an exception.
 */
#include "features/notes/data/notes_repository.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"

#include <supabase/client.h>
#include <supabase/postgrest_encoding.h>
#include <supabase/stream.h>

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

supabase::QueryBuilder newestPinnedFirst(supabase::QueryBuilder query)
{
    // The pinned flag comes first, so the update time only decides between notes with the same
    // flag.
    return query.order(u"is_pinned"_s).order(u"updated_at"_s);
}

} // namespace

NotesRepository::NotesRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId,
                                 StaffIdSource staffId, std::shared_ptr<Clock> clock)
    : m_client(client),
      m_notes(std::move(client), {.table = u"notes"_s, .companyId = std::move(companyId)}),
      m_staffId(std::move(staffId)),
      m_clock(std::move(clock))
{
}

QString NotesRepository::currentStaffId() const
{
    const std::optional<QString> id = m_staffId ? m_staffId() : std::nullopt;
    if (!id || id->isEmpty())
        throw AppException(u"Nessun membro dello staff nella sessione"_s);
    return *id;
}

QCoro::Task<QString> NotesRepository::saveNote(NoteModel note)
{
    QJsonObject row = writeRecord(note);
    // Both values are put in after the record is built, so the session's company and the time of
    // this save win over what the note carries.
    row.insert(u"company_id"_s, m_notes.currentCompanyId());
    // The text has no offset: 10:30 UTC is written as 12:30 where local time is two hours ahead.
    row.insert(u"updated_at"_s, m_clock->now().toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    // The backend's own sentence ("Impossibile aggiungere i collaboratori alla nota.") goes through as is.
    QJsonObject params;
    params.insert(QStringLiteral("note"), row);
    // Sent beside the row because the column list marks collaborator_ids as read only.
    params.insert(QStringLiteral("collaborator_ids"), QJsonArray::fromStringList(note.collaboratorIds));
    const std::vector<NoteModel> saved = co_await m_notes.rpc(QStringLiteral("save_note"), params, QString());
    if (saved.empty() || !saved.front().id)
        throw AppException(u"Nota non salvata"_s);
    co_return QString(*saved.front().id);
}

QCoro::Task<std::vector<NoteModel>> NotesRepository::getNotes()
{
    // Taken outside the try block, so a session without a staff member fails here instead of
    // starting the fallback read.
    const QString staffId = currentStaffId();
    const TableRepository<NoteModel>::Query visible = [staffId](supabase::QueryBuilder query) {
        // PostgREST joins these conditions with "or": one match is enough. They state the same
        // rule as NoteModel::isVisibleTo, which the fallback uses, so the two must change
        // together.
        const QString rule = QStringList{supabase::postgrest::condition(u"created_by"_s, u"eq"_s, staffId),
                                         u"is_shared_all.is.true"_s, u"collaborator_ids.cs.{%1}"_s.arg(staffId)}
                                 .join(u',');
        return newestPinnedFirst(query.orFilter(rule));
    };
    const TableRepository<NoteModel>::Query wholeCompany = &newestPinnedFirst;
    // Empty means the query failed. An empty list is a valid answer and does not trigger the
    // fallback.
    std::optional<std::vector<NoteModel>> notes;
    try {
        notes = co_await m_notes.list(QString(), visible);
    } catch (const std::exception &error) {
        logLine(u"Lettura delle note ripiegata sul filtro locale: %1"_s.arg(QString::fromUtf8(error.what())));
    }
    // Stands after the try block because C++ allows no co_await inside a catch handler. A failure
    // of this second read reaches the caller.
    if (!notes)
        notes = visibleTo(co_await m_notes.list(QString(), wholeCompany), staffId);
    co_return std::move(*notes);
}

QCoro::Task<> NotesRepository::deleteNote(QString id)
{
    co_await m_notes.remove(std::move(id), QString());
}

supabase::TableStream *NotesRepository::notesStream(QObject *parent, const QString &companyId) const
{
    return m_client->from(u"notes"_s)
        .stream({u"id"_s})
        .eq(u"company_id"_s, companyId)
        .order(u"is_pinned"_s, false)
        .listen(parent);
}

// The stream is keyed by company_id, which identifies a row here since the table has one row per
// company.
supabase::TableStream *NotesRepository::boardChanges(QObject *parent, const QString &companyId) const
{
    return m_client->from(u"note_board_changes"_s)
        .stream({u"company_id"_s})
        .eq(u"company_id"_s, companyId)
        .listen(parent);
}

std::vector<NoteModel> NotesRepository::visibleTo(std::vector<NoteModel> notes, const QString &staffId)
{
    // erase_if keeps the order of the remaining notes, so the backend's sorting survives the
    // filter.
    std::erase_if(notes, [&staffId](const NoteModel &note) { return !note.isVisibleTo(staffId); });
    return notes;
}

} // namespace korvan
