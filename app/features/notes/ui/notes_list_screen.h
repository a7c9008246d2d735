#pragma once

#include "features/notes/models/note_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace korvan {

class AppLifecycle;
class AppRouter;
class NotesCubit;
class NotesRepository;

// "Bacheca Note": the notes the member may see as post-its on columns, a way to write a new one, and
// each tile opening its note in the editor.
class NotesListScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Session
    {
        std::function<std::optional<QString>()> companyId;
        std::function<std::optional<QString>()> staffId;
    };

    NotesListScreen(AppRouter &router, std::shared_ptr<NotesCubit> notes, std::shared_ptr<NotesRepository> repository,
                    Session session, AppLifecycle *lifecycle, QWidget *parent = nullptr);

    // Saves an empty note and opens it in the editor.
    void createNote();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> createAndOpen();
    void render();
    void layTiles();
    [[nodiscard]] QWidget *tileOf(const NoteModel &note);

    AppRouter &m_router;
    std::shared_ptr<NotesCubit> m_notes;
    std::shared_ptr<NotesRepository> m_repository;
    Session m_session;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_busy = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_empty = nullptr;
    QScrollArea *m_board = nullptr;
    QPushButton *m_newNote = nullptr;
    int m_laidColumns = 0;
};

} // namespace korvan
