#pragma once

#include "core/blocs/live_list_cubit.h"
#include "features/notes/models/note_model.h"

#include <memory>
#include <optional>

namespace korvan {

class NotesRepository;

using DashboardNoteListState = ListState<NoteModel>;

// "Le mie Note": the notes the signed-in member may see, pinned first and then the newest, read again at
// every change of the company's notes (no timer); the card shows the first few.
class DashboardNoteListCubit final : public LiveListCubit<NoteModel>
{
public:
    static constexpr int kShown = 4;

    using LiveListCubit::LiveListCubit;

    // The feeds are followed only with both ids; the read itself uses the session's.
    [[nodiscard]] static Sources over(std::shared_ptr<NotesRepository> repository, std::optional<QString> companyId,
                                      std::optional<QString> staffId);
};

} // namespace korvan
