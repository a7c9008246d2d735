#pragma once

#include "core/blocs/list_cubit.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <iterator>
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
// into row removals, moves, insertions and data changes, never a reset: a view of 10,000 rows keeps
// its scroll position and its selection (persistent indexes follow their rows) across every reload,
// merged change and change of filter. Rows without an id cannot be followed and are replaced on every
// new list.
template<typename R>
class RecordTableModel final : public QAbstractTableModel
{
public:
    explicit RecordTableModel(std::vector<ModelColumn<R>> columns, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

    // Shows the holder's rows now and whenever they change.
    RecordTableModel(ListCubit<R> &holder, std::vector<ModelColumn<R>> columns, QObject *parent = nullptr)
        : RecordTableModel(std::move(columns), parent)
    {
        setRows(holder.state().rows);
        QPointer<ListCubit<R>> source(&holder);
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
        if (role == Qt::DisplayRole)
            return m_columns[size_t(index.column())].value(row);
        return {};
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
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

    // Turns the shown rows into those of all the filter keeps with the fewest signals this simple walk
    // finds: removals first (from the bottom, in runs), then, top to bottom, a row in place is compared,
    // a known row further down is moved up, and a run of unknown rows is inserted.
    void show()
    {
        std::vector<R> next;
        if (m_keep)
            std::copy_if(m_all.begin(), m_all.end(), std::back_inserter(next), m_keep);
        else
            next = m_all;

        QSet<QString> nextIds;
        for (const R &row : next) {
            if (row.id)
                nextIds.insert(*row.id);
        }
        removeMissing(nextIds);

        QSet<QString> shownIds;
        for (const R &row : m_rows)
            shownIds.insert(*row.id); // only rows with an id survive removeMissing
        std::vector<int> changed;
        for (int i = 0; i < int(next.size()); ++i) {
            const std::optional<QString> &id = next[size_t(i)].id;
            if (!id || !shownIds.contains(*id)) {
                int last = i;
                while (last + 1 < int(next.size()) && !isShown(next[size_t(last + 1)], shownIds))
                    ++last;
                beginInsertRows({}, i, last);
                m_rows.insert(m_rows.begin() + i, next.begin() + i, next.begin() + last + 1);
                endInsertRows();
                i = last;
                continue;
            }
            if (m_rows[size_t(i)].id != id) {
                const auto found = std::find_if(m_rows.begin() + i + 1, m_rows.end(),
                                                [&](const R &row) { return row.id == id; });
                const int from = int(found - m_rows.begin());
                beginMoveRows({}, from, from, {}, i);
                std::rotate(m_rows.begin() + i, m_rows.begin() + from, m_rows.begin() + from + 1);
                endMoveRows();
            }
            // A placed id is no longer one to follow: a second row with it is inserted as new.
            shownIds.remove(*id);
            if (!(m_rows[size_t(i)] == next[size_t(i)])) {
                m_rows[size_t(i)] = std::move(next[size_t(i)]);
                changed.push_back(i);
            }
        }
        // Left over only when the shown list held an id twice.
        if (m_rows.size() > next.size()) {
            beginRemoveRows({}, int(next.size()), int(m_rows.size()) - 1);
            m_rows.erase(m_rows.begin() + qsizetype(next.size()), m_rows.end());
            endRemoveRows();
        }
        announceChanged(changed);
    }

    static bool isShown(const R &row, const QSet<QString> &shownIds) { return row.id && shownIds.contains(*row.id); }

    void removeMissing(const QSet<QString> &nextIds)
    {
        for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
            if (isShown(m_rows[size_t(last)], nextIds))
                continue;
            int first = last;
            while (first > 0 && !isShown(m_rows[size_t(first - 1)], nextIds))
                --first;
            beginRemoveRows({}, first, last);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            endRemoveRows();
            last = first;
        }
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
