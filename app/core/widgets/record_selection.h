#pragma once

#include "core/blocs/list_cubit.h"
#include "core/widgets/record_table_model.h"

#include <QItemSelectionModel>
#include <QPointer>

namespace korvan {

// Keeps a view's selected row and the list holder's selected id the same, both ways: a click selects in
// the holder, and the holder's selection (kept by id across reloads) is shown in the view; a row the
// model's filter hides is no longer selected. The selection model must be over the given model, which
// shows the holder's rows.
template<typename R, typename Context, typename Extras>
void bindSelection(QItemSelectionModel &selection, ListCubit<R, Context, Extras> &holder,
                   const RecordTableModel<R> &model)
{
    const QPointer<ListCubit<R, Context, Extras>> source(&holder);
    const QPointer<const RecordTableModel<R>> rows(&model);
    QObject::connect(&selection, &QItemSelectionModel::selectionChanged, &holder, [source, rows, &selection] {
        if (!source || !rows)
            return;
        const QModelIndexList picked = selection.selectedRows();
        std::optional<QString> id;
        if (!picked.isEmpty())
            id = rows->record(picked.first().row()).id;
        if (id != source->state().selectedId)
            source->select(id);
    });
    QObject::connect(&holder, &StateHolder::changed, &selection, [source, rows, &selection] {
        if (!source || !rows)
            return;
        const std::optional<QString> &wanted = source->state().selectedId;
        const QModelIndexList picked = selection.selectedRows();
        const std::optional<QString> shown = picked.isEmpty() ? std::nullopt : rows->record(picked.first().row()).id;
        if (shown == wanted)
            return;
        const std::optional<int> row = wanted ? rows->rowOf(*wanted) : std::nullopt;
        if (!row) {
            selection.clearSelection();
            return;
        }
        selection.select(rows->index(*row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows |
                                                   QItemSelectionModel::Current);
    });
}

} // namespace korvan
