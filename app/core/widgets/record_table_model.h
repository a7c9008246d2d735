#pragma once

#include "core/blocs/list_cubit.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

// One column of a register table: its header and what a row shows in it.
template<typename R>
struct ModelColumn
{
    QString header;
    std::function<QVariant(const R &)> value;
};

// The role under which every cell answers its row's id.
inline constexpr int kRecordIdRole = Qt::UserRole + 1;

// A table model over a list holder's rows. A new list is compared with the shown one by id and turned
// into row removals, one reordering layout change, insertions and data changes, never a reset: a view
// of 10,000 rows keeps its scroll position and its selection (persistent indexes follow their rows)
// across every reload, merged change and change of filter. Rows without an id cannot be followed and
// are replaced on every new list.
template<typename R>
class RecordTableModel final : public QAbstractTableModel
{
public:
    explicit RecordTableModel(std::vector<ModelColumn<R>> columns, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_columns(std::move(columns))
    {
    }

    // Shows the holder's rows now and whenever they change.
    template<typename Context, typename Extras>
    RecordTableModel(ListCubit<R, Context, Extras> &holder, std::vector<ModelColumn<R>> columns,
                     QObject *parent = nullptr)
        : RecordTableModel(std::move(columns), parent)
    {
        setRows(holder.state().rows);
        QPointer<ListCubit<R, Context, Extras>> source(&holder);
        connect(&holder, &StateHolder::changed, this, [this, source] {
            if (source)
                setRows(source->state().rows);
        });
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const R &row = m_rows[size_t(index.row())];
        if (role == kRecordIdRole)
            return row.id ? QVariant(*row.id) : QVariant();
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_columns[size_t(index.column())].value(row);
        return {};
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
            return QAbstractTableModel::headerData(section, orientation, role);
        return m_columns[size_t(section)].header;
    }

    // Shows only the rows the filter keeps (a screen's store or role filter); none shows them all.
    void setFilter(std::function<bool(const R &)> keep)
    {
        m_keep = std::move(keep);
        refresh();
    }

    // The rows shown, in their order.
    [[nodiscard]] const std::vector<R> &rows() const { return m_rows; }
    [[nodiscard]] const R &record(int row) const { return m_rows.at(size_t(row)); }
    [[nodiscard]] std::optional<int> rowOf(const QString &id) const
    {
        const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const R &row) { return row.id == id; });
        return found == m_rows.end() ? std::nullopt : std::optional(int(found - m_rows.begin()));
    }

    void setRows(std::vector<R> next)
    {
        m_all = std::move(next);
        refresh();
    }

private:
    // A view reacting to a row signal may hand the model a new list or filter at once (a selection lost
    // with its row reaches the holder, whose change comes back here). The model is half-changed then, so
    // that list waits until the current one is shown.
    void refresh()
    {
        m_outdated = true;
        if (m_showing)
            return;
        m_showing = true;
        while (m_outdated) {
            m_outdated = false;
            show();
        }
        m_showing = false;
    }

    // Turns the shown rows into those of all the filter keeps in three steps: rows no longer there are
    // removed (from the bottom, in runs); the rows that stay are put in their new order by one layout
    // change that carries every persistent index along by id (a re-sort of 10,000 rows is one signal,
    // not 10,000 moves); then, top to bottom, a row in place is compared and a run of new rows inserted.
    void show()
    {
        std::vector<R> next;
        if (m_keep)
            std::copy_if(m_all.begin(), m_all.end(), std::back_inserter(next), m_keep);
        else
            next = m_all;

        // Where each id first stands in the new list; a second row with the same id counts as new.
        QHash<QString, int> rank;
        for (int i = 0; i < int(next.size()); ++i) {
            if (next[size_t(i)].id && !rank.contains(*next[size_t(i)].id))
                rank.insert(*next[size_t(i)].id, i);
        }
        const QSet<QString> kept = removeMissing(rank);
        reorder(rank);

        // The kept rows now stand in the new list's order, so each is met where the walk expects it.
        const auto follows = [&](int i) {
            const std::optional<QString> &id = next[size_t(i)].id;
            return id && kept.contains(*id) && rank.value(*id) == i;
        };
        std::vector<int> changed;
        for (int i = 0; i < int(next.size()); ++i) {
            if (!follows(i)) {
                int last = i;
                while (last + 1 < int(next.size()) && !follows(last + 1))
                    ++last;
                beginInsertRows({}, i, last);
                m_rows.insert(m_rows.begin() + i, next.begin() + i, next.begin() + last + 1);
                endInsertRows();
                i = last;
                continue;
            }
            if (!(m_rows[size_t(i)] == next[size_t(i)])) {
                m_rows[size_t(i)] = std::move(next[size_t(i)]);
                changed.push_back(i);
            }
        }
        announceChanged(changed);
    }

    // Removes the rows whose id the new list lacks, and a second row with an id already shown; answers
    // the ids that stay.
    QSet<QString> removeMissing(const QHash<QString, int> &rank)
    {
        QSet<QString> kept;
        std::vector<bool> keep(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const std::optional<QString> &id = m_rows[i].id;
            keep[i] = id && rank.contains(*id) && !kept.contains(*id);
            if (keep[i])
                kept.insert(*id);
        }
        for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
            if (keep[size_t(last)])
                continue;
            int first = last;
            while (first > 0 && !keep[size_t(first - 1)])
                --first;
            beginRemoveRows({}, first, last);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            endRemoveRows();
            last = first;
        }
        return kept;
    }

    // Puts the rows, every one of them in the new list, in that list's order.
    void reorder(const QHash<QString, int> &rank)
    {
        std::vector<int> rankOf(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            rankOf[i] = rank.value(*m_rows[i].id);
        if (std::is_sorted(rankOf.begin(), rankOf.end()))
            return;
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<int> order(m_rows.size()); // order[new row] = old row
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int left, int right) { return rankOf[size_t(left)] < rankOf[size_t(right)]; });
        std::vector<int> newRow(m_rows.size());
        std::vector<R> sorted;
        sorted.reserve(m_rows.size());
        for (size_t row = 0; row < order.size(); ++row) {
            newRow[size_t(order[row])] = int(row);
            sorted.push_back(std::move(m_rows[size_t(order[row])]));
        }
        m_rows = std::move(sorted);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from)
            to.push_back(this->index(newRow[size_t(index.row())], index.column()));
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Rows that changed in place, one signal per run of neighbours.
    void announceChanged(const std::vector<int> &changed)
    {
        if (m_columns.empty())
            return;
        for (size_t start = 0; start < changed.size();) {
            size_t end = start;
            while (end + 1 < changed.size() && changed[end + 1] == changed[end] + 1)
                ++end;
            Q_EMIT dataChanged(index(changed[start], 0), index(changed[end], columnCount() - 1));
            start = end + 1;
        }
    }

    std::vector<ModelColumn<R>> m_columns;
    std::function<bool(const R &)> m_keep;
    std::vector<R> m_all;
    std::vector<R> m_rows;
    bool m_showing = false;
    bool m_outdated = false;
};

} // namespace korvan
