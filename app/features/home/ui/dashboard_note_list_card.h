#pragma once

#include "features/home/ui/dashboard_card_frame.h"

#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace korvan {

class AppRouter;
class DashboardNoteListCubit;
struct NoteModel;

// "Le mie Note": the first notes the member may see as small post-its, each opening its note in the
// editor; elsewhere the notes page. An empty card offers "Creane una ora".
class DashboardNoteListCard final : public DashboardCardFrame
{
    Q_OBJECT
public:
    static constexpr int kPostItWidth = 140;

    // createNote saves a new empty note and answers its id; none when the session has no company or
    // no staff member, and then nothing opens.
    using CreateNote = std::function<QCoro::Task<std::optional<NoteModel>>()>;

    DashboardNoteListCard(AppRouter &router, std::shared_ptr<DashboardNoteListCubit> holder, CreateNote createNote,
                          QWidget *parent = nullptr);

private:
    void render();
    [[nodiscard]] QWidget *postIt(const NoteModel &note, QWidget *parent);
    [[nodiscard]] QWidget *emptyBox();

    AppRouter &m_router;
    std::shared_ptr<DashboardNoteListCubit> m_holder;
    CreateNote m_createNote;
};

// Saves an empty note of the company by the member and opens the note editor on it, if the context is
// still shown by then. A failed save opens nothing and is logged, never thrown at the caller.
QCoro::Task<> createNoteAndOpen(AppRouter &router, QWidget *context, DashboardNoteListCard::CreateNote createNote);

} // namespace korvan
