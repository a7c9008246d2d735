#pragma once

#include "core/blocs/debounced_save.h"
#include "core/time/clock.h"
#include "features/notes/models/note_model.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace korvan {

// The open note of the editor and when it is written: typed text 500 ms after the last change (the program waits
// for it before it closes or signs out), every other change at once, pending text when the editor is left, and a
// note left blank deleted when the editor goes away. A deleted note is never written again.
class NoteEditor final
{
public:
    struct Writes
    {
        std::function<void(NoteModel)> save;
        std::function<void(QString)> remove;
    };

    static constexpr std::chrono::milliseconds kTypingPause{500};
    // Yellow, pink, green, blue, lilac, light grey.
    static inline const QStringList kColors{QStringLiteral("#FFF59D"), QStringLiteral("#FFCDD2"),
                                            QStringLiteral("#C8E6C9"), QStringLiteral("#BBDEFB"),
                                            QStringLiteral("#E1BEE7"), QStringLiteral("#F5F5F5")};

    // The note keeps the id and creator it came with; a note without company takes the session's.
    NoteEditor(NoteModel note, QString sessionCompanyId, Writes writes,
               const std::shared_ptr<Clock> &clock = Clock::system());
    ~NoteEditor();
    NoteEditor(const NoteEditor &) = delete;
    NoteEditor &operator=(const NoteEditor &) = delete;

    // Typed text; the same text again (a cursor move) changes nothing.
    void setTitle(const QString &title);
    void setContent(const QString &content);

    void setColor(const QString &color);
    void togglePinned();
    // Shared with all, the note has no collaborators.
    void setSharedAll(bool shared);
    void clearCollaborators();
    // Ticks or unticks a colleague; the creator stays whatever is asked.
    void toggleCollaborator(const QString &staffId);

    // Leaving the editor: writes the typed text still waiting.
    void leave();
    // "Elimina": the note goes and nothing more is written.
    void deleteNote();
    // The editor goes away: the waiting text is written, a blank note deleted.
    void dispose();

    [[nodiscard]] NoteModel current() const;
    [[nodiscard]] bool hasPendingChanges() const { return m_pending; }
    [[nodiscard]] bool isDeleted() const { return m_deleted; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QString &content() const { return m_content; }
    [[nodiscard]] const QString &color() const { return m_color; }
    [[nodiscard]] bool isPinned() const { return m_pinned; }
    [[nodiscard]] bool isSharedAll() const { return m_sharedAll; }
    [[nodiscard]] const QStringList &collaboratorIds() const { return m_collaborators; }
    [[nodiscard]] const NoteModel &original() const { return m_note; }

private:
    void typed();
    void saveNow();
    void flushIfPending();

    NoteModel m_note;
    QString m_companyId;
    Writes m_writes;
    DebouncedSave m_autosave;
    QString m_title;
    QString m_content;
    QString m_color;
    bool m_pinned;
    bool m_sharedAll;
    QStringList m_collaborators;
    bool m_pending = false;
    bool m_deleted = false;
    bool m_disposed = false;
};

} // namespace korvan
