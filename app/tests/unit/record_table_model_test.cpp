/*
 * Checks how a table model over a list of records turns a complete new list into row signals, so
 * that persistent indexes, selection and scroll position survive the change. Some tests pass lists
 * straight to setRows and count signals, while others let a ListCubit holder feed the model and
 * tie its selected id to a selection model in both directions. Records are matched by id, which is
 * why short lists are spelled as strings with one letter per id. Signal spies are attached after
 * the starting list is in place, so the counts cover just the change under test.
 */
#include "core/widgets/record_selection.h"
#include "core/widgets/record_table_model.h"

#include "holder_test_support.h"
#include "run_task.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QTableView>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::Row;
using testing::row;
using Rows = std::vector<Row>;

// A missing note becomes an empty string, so the cell still holds a valid QVariant.
std::vector<ModelColumn<Row>> nameAndNote()
{
    return {{u"Nome"_s, [](const Row &r) { return QVariant(r.name); }},
            {u"Note"_s, [](const Row &r) { return QVariant(r.note.value_or(QString())); }}};
}

// Collects what the model tester complains about instead of letting it pass as a log line.
class TesterWarnings final
{
public:
    // The message handler belongs to the whole process, so the one found here is remembered and
    // must be put back. The list is emptied first because it outlives each object.
    TesterWarnings()
    {
        s_seen.clear();
        m_previous = qInstallMessageHandler(&TesterWarnings::collect);
    }
    // Without this, later tests would go on writing their messages into s_seen.
    ~TesterWarnings() { qInstallMessageHandler(m_previous); }
    [[nodiscard]] const QStringList &seen() const { return s_seen; }

private:
    // Static because Qt takes a plain function pointer, with no room for an object. Anything above
    // debug level is kept, whoever logged it, so an unrelated warning also fails a test that
    // expects none.
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg)
            s_seen.push_back(text);
    }
    // Shared by all instances: a second object made while the first is alive would wipe what the
    // first had collected.
    static inline QStringList s_seen;
    QtMessageHandler m_previous = nullptr;
};

// Makes one row per character, with the letter as id, its upper case as name and no note: "ab"
// gives a/A and b/B.
Rows rowsOf(const char *ids)
{
    Rows rows;
    // Stops at the terminating zero, so an empty string gives an empty list, but a null pointer
    // must not be passed.
    for (const char *c = ids; *c; ++c) {
        const QString id(QChar::fromLatin1(*c));
        rows.push_back(Row{id, id.toUpper(), std::nullopt});
    }
    return rows;
}

TEST(RecordTableModelTest, ANewListArrivesAsRowSignalsByIdNeverAsAReset)
{
    // The four numbers count signals, not rows: a run of three neighbouring new rows is one
    // insert.
    struct Case
    {
        const char *name;
        Rows before, after;
        int inserts, removes, layouts, changes;
    };
    // The id stays b and the name goes from "B" to "Beta", so the row is the same record with new
    // data.
    Rows changedB = rowsOf("abc");
    changedB[1].name = u"Beta"_s;
    // From abcde to dbxe: a and c are not neighbours and cost two removes, x is one insert, d
    // passing b is one layout change, and the note on b is one data change.
    Rows mixed = rowsOf("dbxe");
    mixed[1].note = u"nota"_s;
    // The last two cases pin down odd ids. Of two rows sharing an id one is removed, and a row
    // without an id cannot be matched, so even an equal one is taken out and inserted again.
    const std::vector<Case> cases{
        {"first list", {}, rowsOf("abc"), 1, 0, 0, 0},
        {"same list", rowsOf("abc"), rowsOf("abc"), 0, 0, 0, 0},
        {"insert at the top", rowsOf("abc"), rowsOf("xabc"), 1, 0, 0, 0},
        {"insert a run in the middle", rowsOf("abc"), rowsOf("axyzbc"), 1, 0, 0, 0},
        {"remove one", rowsOf("abc"), rowsOf("ac"), 0, 1, 0, 0},
        {"remove two runs", rowsOf("abcdef"), rowsOf("cd"), 0, 2, 0, 0},
        {"move the last to the top", rowsOf("abcd"), rowsOf("dabc"), 0, 0, 1, 0},
        {"reverse", rowsOf("abcd"), rowsOf("dcba"), 0, 0, 1, 0},
        {"change one", rowsOf("abc"), changedB, 0, 0, 0, 1},
        {"mixed", rowsOf("abcde"), mixed, 1, 2, 1, 1},
        {"empty again", rowsOf("abc"), {}, 0, 1, 0, 0},
        {"an id twice collapses", Rows{row("a", "A"), row("a", "A")}, rowsOf("a"), 0, 1, 0, 0},
        {"rows without id are replaced", Rows{Row{std::nullopt, u"N"_s, {}}}, Rows{Row{std::nullopt, u"N"_s, {}}}, 1, 1,
         0, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        RecordTableModel<Row> model(nameAndNote());
        model.setRows(test.before);
        // Must come before the tester, whose constructor already checks the starting list and
        // reports through the message handler.
        TesterWarnings warnings;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.setRows(test.after);

        EXPECT_EQ(model.rows(), test.after);
        EXPECT_EQ(inserts.count(), test.inserts);
        EXPECT_EQ(removes.count(), test.removes);
        EXPECT_EQ(layouts.count(), test.layouts);
        EXPECT_EQ(changes.count(), test.changes);
        // A reset would invalidate persistent indexes and make views drop their selection, which
        // the row signals avoid.
        EXPECT_EQ(resets.count(), 0);
        EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(u'\n').toStdString();
    }
}

TEST(RecordTableModelTest, CellsShowTheColumnsAndAnswerTheirId)
{
    RecordTableModel<Row> model(nameAndNote());
    model.setRows({Row{u"a"_s, u"Alfa"_s, u"prima"_s}});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Note"_s);
    EXPECT_EQ(model.index(0, 0).data().toString(), u"Alfa"_s);
    EXPECT_EQ(model.index(0, 1).data().toString(), u"prima"_s);
    // The id is asked for on the note column, to show that it does not depend on the column the
    // index points to.
    EXPECT_EQ(model.index(0, 1).data(kRecordIdRole).toString(), u"a"_s);
    EXPECT_EQ(model.rowOf(u"a"_s), 0);
    // An unknown id gives no value rather than -1.
    EXPECT_EQ(model.rowOf(u"z"_s), std::nullopt);
}

TEST(RecordTableModelTest, AReorderCarriesEveryPersistentIndexToItsRow)
{
    RecordTableModel<Row> model(nameAndNote());
    model.setRows(rowsOf("abcdef"));
    // Column 1 is used so that the check below also notices an index that loses its column.
    std::vector<QPersistentModelIndex> kept;
    for (int row = 0; row < model.rowCount(); ++row)
        kept.emplace_back(model.index(row, 1));
    model.setRows(rowsOf("fbdxae")); // c removed, x new, the rest shuffled
    // Position of a to f in "fbdxae": a is at 4, b at 1, c is gone, d at 2, e at 5, f at 0.
    const std::vector<int> expectedRows{4, 1, -1, 2, 5, 0};
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[i].row(), expectedRows[i]);
        // An index whose row was removed is invalid and answers -1 for its column as well as its
        // row.
        EXPECT_EQ(kept[i].column(), expectedRows[i] < 0 ? -1 : 1);
    }
}

TEST(RecordTableModelTest, TheSelectedRowStaysSelectedThroughReloadsAndMerges)
{
    ListCubit<Row> holder([]() -> QCoro::Task<Rows> { co_return rowsOf("abc"); });
    RecordTableModel<Row> model(holder, nameAndNote());
    (void)holder.load();
    // The loader is a coroutine, so the rows have to be awaited before an index to row 1 can be
    // taken.
    ASSERT_TRUE(testing::settle([&] { return model.rowCount() == 3; }));
    QItemSelectionModel selection(&model);
    // The Rows flag is needed because selectedRows() lists a row just when all its columns are
    // selected.
    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPersistentModelIndex current = model.index(1, 0);

    // Three single changes instead of a reload: rows come and go around b, then b itself gets a
    // new name, and its index and selection must survive them all.
    holder.applyChange(RowChange<Row>::upserted(RowChangeKind::insert, row("0", "Zero")));
    holder.applyChange(RowChange<Row>::removed(u"a"_s));
    holder.applyChange(RowChange<Row>::upserted(RowChangeKind::update, row("b", "Beta")));

    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.data(kRecordIdRole).toString(), u"b"_s);
    EXPECT_EQ(current.data().toString(), u"Beta"_s);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().first().data(kRecordIdRole).toString(), u"b"_s);
}

TEST(RecordTableModelTest, TheViewsSelectionAndTheHoldersSelectionFollowEachOther)
{
    // Captured by reference in the loader, so assigning a new list here changes what the next
    // reload returns.
    Rows answer = rowsOf("abc");
    // A copy: GCC moves out of a captured variable named in co_return.
    ListCubit<Row> holder([&]() { return testing::atOnce([&]() -> Rows { return Rows(answer); }); });
    RecordTableModel<Row> model(holder, nameAndNote());
    QItemSelectionModel selection(&model);
    bindSelection(selection, holder, model);
    (void)holder.load();
    ASSERT_TRUE(testing::settle([&] { return model.rowCount() == 3; }));

    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(holder.state().selectedId, u"b"_s);

    // Now the other direction: the holder picks c, and the selection model must move from row 1 to
    // row 2.
    holder.select(u"c"_s);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().first().row(), 2);

    answer = rowsOf("xca");
    (void)holder.reload();
    // Old and new list both have three rows, so the count alone would be true before the reload
    // arrives; the first id tells them apart.
    ASSERT_TRUE(testing::settle([&] { return model.rowCount() == 3 && model.record(0).id == u"x"_s; }));
    EXPECT_EQ(holder.state().selectedId, u"c"_s);
    ASSERT_EQ(selection.selectedRows().size(), 1);
    // In "xca" c sits at row 1, so the selection followed the record and not the old position 2.
    EXPECT_EQ(selection.selectedRows().first().row(), 1);

    holder.applyChange(RowChange<Row>::removed(u"c"_s));
    EXPECT_TRUE(selection.selectedRows().isEmpty());
    EXPECT_EQ(holder.state().selectedId, std::nullopt);
    // Clearing an empty selection must leave the binding working, which the next pick from the
    // holder shows.
    selection.clearSelection();
    holder.select(u"a"_s);
    EXPECT_EQ(selection.selectedRows().first().data(kRecordIdRole).toString(), u"a"_s);

    // Hiding the selected row counts as losing it: the selected id is cleared in the holder too,
    // though the filter is set on the model alone.
    model.setFilter([](const Row &r) { return r.id != u"a"_s; });
    EXPECT_TRUE(selection.selectedRows().isEmpty());
    EXPECT_EQ(holder.state().selectedId, std::nullopt);
}

TEST(RecordTableModelTest, AFilterHidesAndShowsRowsWithoutLosingTheOthersIndexes)
{
    RecordTableModel<Row> model(nameAndNote());
    model.setRows(rowsOf("abcd"));
    TesterWarnings warnings;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Followed through the whole test: row 3 at first, 1 once a and c are hidden, then 0 when the
    // new list starts with d.
    const QPersistentModelIndex d = model.index(3, 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.setFilter([](const Row &r) { return r.id == u"b"_s || r.id == u"d"_s; });
    EXPECT_EQ(model.rows(), rowsOf("bd"));
    EXPECT_EQ(d.row(), 1);

    model.setRows(rowsOf("dcbx")); // a new list passes through the filter in force
    EXPECT_EQ(model.rows(), rowsOf("db"));
    EXPECT_EQ(d.row(), 0);

    // An empty function lifts the filter. The rows c and x come back without a new setRows, so the
    // model has to keep hidden rows, while rows() lists the visible ones.
    model.setFilter({});
    EXPECT_EQ(model.rows(), rowsOf("dcbx"));
    EXPECT_EQ(d.row(), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(u'\n').toStdString();
}

TEST(RecordTableModelTest, AViewKeepsItsScrollAndSelectionThroughAReload)
{
    Rows answer;
    for (int i = 0; i < 10000; ++i)
        answer.push_back(Row{QString::number(i), u"Riga %1"_s.arg(i), std::nullopt});
    ListCubit<Row> holder([&]() { return testing::atOnce([&]() -> Rows { return Rows(answer); }); });
    RecordTableModel<Row> model(holder, nameAndNote());
    QTableView view;
    view.setModel(&model);
    bindSelection(*view.selectionModel(), holder, model);
    // Far too small for ten thousand rows, so the scroll bar has a range to move in.
    view.resize(400, 300);
    view.show();
    (void)holder.load();
    ASSERT_TRUE(testing::settle([&] { return model.rowCount() == 10000; }));
    view.scrollTo(model.index(5000, 0), QAbstractItemView::PositionAtTop);
    view.selectRow(5000);
    const int scrolled = view.verticalScrollBar()->value();
    // If the view had stayed at the top, an unchanged scroll value would prove nothing.
    ASSERT_GT(scrolled, 0);

    answer[5000].name = u"Riga cambiata"_s;
    // The erased row lies below the visible part, so the scroll value has no reason to change; the
    // shorter count also shows when the reload has arrived.
    answer.erase(answer.begin() + 9000);
    (void)holder.reload();
    ASSERT_TRUE(testing::settle([&] { return model.rowCount() == 9999; }));
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(holder.state().selectedId, u"5000"_s);
    EXPECT_EQ(view.selectionModel()->selectedRows().first().data().toString(), u"Riga cambiata"_s);
}

TEST(RecordTableModelTest, TenThousandRowsTakeOneSignalForANewRowAndOneForAReSort)
{
    Rows rows;
    rows.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        rows.push_back(Row{QString::number(i), u"Riga %1"_s.arg(i), std::nullopt});
    RecordTableModel<Row> model(nameAndNote());
    model.setRows(rows);
    const QPersistentModelIndex watched = model.index(9000, 0);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    rows.insert(rows.begin(), Row{u"new"_s, u"Nuova"_s, std::nullopt});
    model.setRows(rows);
    EXPECT_EQ(inserts.count(), 1);
    // Rows that merely shift down must not be reported as changed data.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(watched.row(), 9001);

    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    std::reverse(rows.begin(), rows.end()); // a re-sort is one layout change
    model.setRows(rows);
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    // The list now has 10001 rows, so reversing sends row 9001 to 10000 - 9001 = 999.
    EXPECT_EQ(watched.row(), 999);
}

} // namespace
} // namespace korvan
