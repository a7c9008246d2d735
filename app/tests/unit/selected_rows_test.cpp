#include "core/theme/korvan_theme.h"
#include "core/widgets/dialogs/picker_item_delegate.h"

#include "selected_row.h"

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <QScopeGuard>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A list of the kit with a second row to select, made at a phone's width.
struct SelectableList
{
    const char *name;
    std::function<std::unique_ptr<QAbstractItemView>()> make;
};

// A plain list as the style sheet draws its items: the register of a shipment's files, a combo box's open list.
std::unique_ptr<QAbstractItemView> plainList()
{
    auto list = std::make_unique<QListWidget>();
    list->addItems({u"DDT_2025_0001.pdf"_s, u"Foto_retro.jpg"_s});
    list->resize(360, 200);
    return list;
}

// A picker's list: a title and a second line under it.
std::unique_ptr<QAbstractItemView> pickerList()
{
    auto list = std::make_unique<QListView>();
    auto *rows = new QStandardItemModel(list.get());
    for (const auto &[title, subtitle] : {std::pair{u"Lucia Marchetti"_s, u"333 2220003"_s},
                                          std::pair{u"Marco Neri"_s, u"333 2220004 - marco@example.com"_s}}) {
        auto *row = new QStandardItem(title);
        row->setData(subtitle, PickerItemDelegate::kSubtitleRole);
        rows->appendRow(row);
    }
    list->setModel(rows);
    list->setItemDelegate(new PickerItemDelegate(list.get()));
    list->resize(360, 200);
    return list;
}

const SelectableList kLists[] = {{"plainList", plainList}, {"picker", pickerList}};

// Every kind of list of the kit, selected, reads in both themes, with its window in front or behind another.
TEST(SelectedRowsTest, ASelectedRowReadsInEitherThemeWithItsWindowActiveOrNot)
{
    const auto lightAgain = qScopeGuard([] { applyKorvanTheme(*qApp, korvanLightTheme()); });
    for (const bool dark : {false, true}) {
        applyKorvanTheme(*qApp, dark ? korvanDarkTheme() : korvanLightTheme());
        for (const SelectableList &kind : kLists) {
            const std::unique_ptr<QAbstractItemView> view = kind.make();
            for (const bool active : {true, false}) {
                const QImage row = testing::shownSelected(*view, view->model()->index(1, 0), active);
                const QRect text(4, 2, row.width() - 8, row.height() - 4);
                EXPECT_GE(testing::textContrast(row, text, QPoint(row.width() / 2, 1)), 4.5)
                    << kind.name << (dark ? " dark" : " light") << (active ? " active" : " inactive");
            }
        }
    }
}

} // namespace
} // namespace korvan
