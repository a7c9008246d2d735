#pragma once

#include "core/blocs/list_cubit.h"
#include "features/notes/models/note_model.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class TableStream;
}

namespace korvan {

class NotesRepository;

// The notes the signed-in member may see, one holder for the whole run: the board shows them and the
// editor saves and deletes through it. Writes of one note run one at a time, the newest waiting; a
// deletion drops the saves still waiting and nothing is saved for that note afterwards, so a deleted
// note never comes back.
class NotesCubit final : public ListCubit<NoteModel>
{
public:
    struct Sources
    {
        std::function<QCoro::Task<std::vector<NoteModel>>()> load;
        std::function<QCoro::Task<QString>(NoteModel)> save;
        std::function<QCoro::Task<>(QString)> remove;
        // The feeds whose every delivery means "read the notes again", children of parent; none
        // without a company or a staff member.
        std::function<QList<supabase::TableStream *>(QObject *parent)> follow;
    };

    explicit NotesCubit(Sources backend, QObject *parent = nullptr);

    [[nodiscard]] static Sources over(std::shared_ptr<NotesRepository> repository,
                                      std::function<std::optional<QString>()> companyId,
                                      std::function<std::optional<QString>()> staffId);

    // Stops the feeds, shows loading, reads the notes and follows the feeds again.
    void startListening();
    void stopListening();
    [[nodiscard]] bool isListening() const { return !m_feeds.isEmpty(); }

    // Neither is awaited by callers; a failure turns the holder's status to error with its text.
    void saveNote(NoteModel note);
    void deleteNote(QString id);

    // Whether a write of that note is under way or waiting.
    [[nodiscard]] bool isWriting(const QString &id) const;

private:
    struct Writes
    {
        bool running = false;
        bool deleted = false;
        bool deleteWaiting = false;
        std::optional<NoteModel> saveWaiting;
    };

    QCoro::Task<> drain(QString id);
    void refresh();
    void fail(const QString &text);

    Sources m_sources;
    QList<QPointer<supabase::TableStream>> m_feeds;
    std::map<QString, Writes> m_writes;
};

} // namespace korvan
