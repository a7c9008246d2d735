#pragma once

#include "core/widgets/record_table_model.h"
#include "features/operations/models/operation_filter_params.h"
#include "features/operations/ui/operation_card_delegate.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvan {

class CardListView;
class Clock;
class ClockTimer;
class OperationActiveFiltersBar;
class OperationListCubit;
class PageAppBar;
class PullToRefresh;

// "Gestione Servizi": the company's operations as cards, newest first, with a search, the advanced
// filters and their chips, a numbered grid with its footer on a wide window and a growing list on a
// narrow one, a selection of cards and the way to a new operation. Everything it shows comes from the
// list holder of the whole run; the page keeps only its search field and its selection. The grid and the
// list show the same rows, each changed in place by its operation's id.
class OperationListScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    static constexpr std::chrono::milliseconds kSearchDelay{400};

    struct Actions
    {
        std::function<void(const OperationModel &)> openOperation;
        // Each is given the page, over which its dialogs open.
        std::function<void(QWidget *page)> newOperation;
        // Opens the filter sheet on the filters; apply and reset are called by the sheet.
        std::function<void(QWidget *page, const OperationFilterParams &,
                           std::function<void(const OperationFilterParams &)> apply, std::function<void()> reset)>
            showFilters;
    };

    OperationListScreen(std::shared_ptr<OperationListCubit> cubit, std::optional<OperationFilterParams> initialFilters,
                        std::shared_ptr<Clock> clock, Actions actions, QWidget *parent = nullptr);
    ~OperationListScreen() override;

    // By the window's width, as the ticket list: the menu beside the page does not make a wide window narrow.
    [[nodiscard]] bool isWide() const { return window()->width() >= kWideWidth; }
    [[nodiscard]] const QSet<QString> &selectedIds() const { return m_selected; }
    [[nodiscard]] QAbstractScrollArea *listArea() const;
    [[nodiscard]] const RecordTableModel<OperationListRow> &rows() const { return *m_rows; }
    // The grid of the wide layout and the list of the narrow one, with their cards.
    [[nodiscard]] CardListView *grid() const { return m_grid; }
    [[nodiscard]] CardListView *column() const { return m_column; }
    [[nodiscard]] OperationCardDelegate *gridCards() const { return m_gridCards; }
    [[nodiscard]] OperationCardDelegate *columnCards() const { return m_columnCards; }
    // The narrow list's pull-to-refresh, which reads page 1 alone again.
    [[nodiscard]] PullToRefresh *pullToRefresh() const { return m_pull; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *buildSelectionBar();
    QWidget *buildEmptyView();
    QWidget *buildWideView();
    QWidget *buildNarrowView();
    QWidget *buildFooter();
    void open();
    void applyInitialFilters();
    void render();
    void renderBars();
    void renderFilterChips();
    void renderContent();
    void renderFooter();
    void fillCards();
    [[nodiscard]] CardListView *buildCards(const QString &name, OperationCardDelegate::Shape shape,
                                           OperationCardDelegate *&cards);
    void tap(const QModelIndex &index);
    void setSearchVisible(bool visible);
    void clearAll();
    void openFilters();
    void toggle(const QString &id);
    void onNarrowScroll(int value);

    std::shared_ptr<OperationListCubit> m_cubit;
    std::optional<OperationFilterParams> m_initialFilters;
    std::shared_ptr<Clock> m_clock;
    Actions m_actions;
    std::unique_ptr<ClockTimer> m_searchTimer;
    QSet<QString> m_selected;
    std::optional<bool> m_shownWide;

    QStackedWidget *m_bars = nullptr;
    PageAppBar *m_appBar = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchToggle = nullptr;
    QToolButton *m_filterButton = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_clearButton = nullptr;
    QLabel *m_selectionTitle = nullptr;
    QWidget *m_filterChips = nullptr;
    OperationActiveFiltersBar *m_filterBar = nullptr;
    QStackedWidget *m_content = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QPushButton *m_emptyButton = nullptr;
    RecordTableModel<OperationListRow> *m_rows = nullptr;
    CardListView *m_grid = nullptr;
    OperationCardDelegate *m_gridCards = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_footerRange = nullptr;
    QLabel *m_footerPage = nullptr;
    QToolButton *m_firstPage = nullptr;
    QToolButton *m_previousPage = nullptr;
    QToolButton *m_nextPage = nullptr;
    QToolButton *m_lastPage = nullptr;
    CardListView *m_column = nullptr;
    OperationCardDelegate *m_columnCards = nullptr;
    QWidget *m_more = nullptr;
    PullToRefresh *m_pull = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace korvan
