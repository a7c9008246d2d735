/*
 * Keeps a working copy of one note beside the note it was opened with, and hands whole notes to
 * two callbacks, one to save and one to remove. Typing marks the copy pending and leaves the save
 * to the autosave delay; the other changes go straight to saveNow, which sends the typed text
 * along with them. Deletion and disposal each set a flag that turns later writes into no-ops.
 */
#include "features/notes/blocs/note_editor.h"

namespace korvan {

// Members are initialised in the order the header declares them, so m_note already holds the note
// when the fields after it are copied. They read m_note because the parameter has been moved from
// by then.
NoteEditor::NoteEditor(NoteModel note, QString sessionCompanyId, Writes writes, const std::shared_ptr<Clock> &clock)
    : m_note(std::move(note)),
      m_companyId(m_note.companyId.isEmpty() ? std::move(sessionCompanyId) : m_note.companyId),
      m_writes(std::move(writes)),
      m_autosave(kTypingPause, clock),
      m_title(m_note.title.value_or(QString())),
      m_content(m_note.content.value_or(QString())),
      m_color(m_note.color),
      m_pinned(m_note.isPinned),
      m_sharedAll(m_note.isSharedAll),
      m_collaborators(m_note.collaboratorIds)
{
}

NoteEditor::~NoteEditor()
{
    dispose();
}

void NoteEditor::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    typed();
}

void NoteEditor::setContent(const QString &content)
{
    if (content == m_content)
        return;
    m_content = content;
    typed();
}

void NoteEditor::typed()
{
    if (m_deleted || m_disposed)
        return;
    m_pending = true;
    m_autosave.run([this] { saveNow(); });
}

void NoteEditor::setColor(const QString &color)
{
    m_color = color;
    saveNow();
}

void NoteEditor::togglePinned()
{
    m_pinned = !m_pinned;
    saveNow();
}

void NoteEditor::setSharedAll(bool shared)
{
    m_sharedAll = shared;
    if (shared)
        m_collaborators.clear();
    saveNow();
}

void NoteEditor::clearCollaborators()
{
    m_collaborators.clear();
    saveNow();
}

void NoteEditor::toggleCollaborator(const QString &staffId)
{
    if (staffId == m_note.createdBy)
        return;
    // removeOne tells whether the id was in the list, so one call both tests and unticks; an
    // absent id is appended.
    if (!m_collaborators.removeOne(staffId))
        m_collaborators.append(staffId);
    saveNow();
}

NoteModel NoteEditor::current() const
{
    NoteModel note;
    note.id = m_note.id;
    note.createdBy = m_note.createdBy;
    note.companyId = m_companyId;
    note.title = m_title.trimmed();
    note.content = m_content.trimmed();
    note.color = m_color;
    note.isPinned = m_pinned;
    note.isSharedAll = m_sharedAll;
    note.collaboratorIds = m_collaborators;
    return note;
}

void NoteEditor::saveNow()
{
    if (m_deleted || m_disposed)
        return;
    m_pending = false;
    // The typed text goes with this write: nothing is left to hold back.
    m_autosave.dispose();
    m_writes.save(current());
}

void NoteEditor::flushIfPending()
{
    // Blank text is not saved here and stays pending; dispose() removes such a note instead.
    if (m_pending && !current().isBlank())
        saveNow();
}

void NoteEditor::leave()
{
    flushIfPending();
}

void NoteEditor::deleteNote()
{
    if (m_deleted || m_disposed)
        return;
    m_deleted = true;
    m_pending = false;
    m_autosave.dispose();
    m_writes.remove(m_note.id.value_or(QString()));
}

void NoteEditor::dispose()
{
    if (m_disposed)
        return;
    m_autosave.dispose();
    if (!m_deleted) {
        flushIfPending();
        if (current().isBlank())
            m_writes.remove(m_note.id.value_or(QString()));
    }
    // Set last: saveNow returns at once when this flag is set, so setting it earlier would lose
    // the waiting text.
    m_disposed = true;
}

} // namespace korvan
