#pragma once

#include "core/widgets/record_table_model.h"

#include <QAbstractListModel>

#include <functional>
#include <vector>

namespace korvan {

// A list's rows read in place from the holder that keeps them: a new list resets the view, which then
// lays out and draws only the rows it shows. 10,000 rows cost neither a copy nor a widget.
template<typename Row>
class HeldRowsModel final : public QAbstractListModel
{
public:
    using Rows = std::function<const std::vector<Row> &()>;
    using RowText = std::function<QString(const Row &)>;

    HeldRowsModel(Rows rows, RowText text, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_rows(std::move(rows)), m_text(std::move(text)), m_count(int(m_rows().size()))
    {
    }

    // Tells the view the holder's rows are new.
    void refresh()
    {
        beginResetModel();
        m_count = int(m_rows().size());
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
            std::size_t(index.row()) >= m_rows().size())
            return {};
        const Row &shown = row(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_text(shown);
        if (role == kRecordIdRole)
            return shown.id ? QVariant(*shown.id) : QVariant();
        return {};
    }

    [[nodiscard]] const Row &row(int row) const { return m_rows().at(std::size_t(row)); }

private:
    Rows m_rows;
    RowText m_text;
    // The rows the view was told of; the holder's list may already be newer while its change is on its way.
    int m_count = 0;
};

} // namespace korvan
