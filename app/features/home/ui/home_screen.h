#pragma once

#include "features/home/blocs/home_holders.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class AppLifecycle;
class AppRouter;
class ElidedLabel;
class MaxExtentGrid;
class QuickActionButton;

// The dashboard at "/": the greeting and the store chip, five quick actions, the call-back and target
// cards when they exist, and the grid of the other cards. It starts the route's holders when it is set
// up and at every return of the program to the foreground, stops them when the program leaves it, hands
// session changes to the holders that follow them, and opens once the location kept before sign-in.
class HomeScreen final : public QWidget
{
    Q_OBJECT
public:
    using CardFactory = std::function<QWidget *(QWidget *parent)>;

    static constexpr int kCompactWidth = 600;
    static constexpr int kGridWidth = 650;
    static constexpr int kMaxCardWidth = 500;
    static constexpr int kCardHeight = 290;
    static constexpr int kCompactCardHeight = 268;

    struct Content
    {
        std::vector<HomeCardHolder> holders;
        // Absent until the card is built: the page then leaves no gap for it.
        CardFactory callBackCard;
        CardFactory targetCard;
        std::vector<CardFactory> gridCards;
    };

    struct Actions
    {
        // Opens the named editor with the path id "new" for the acting member, or opens nothing.
        std::function<void(const QString &routeName)> newRecord;
        // "Nota": saves an empty note and opens its editor.
        std::function<void()> newNote;
        std::function<void()> chooseStore;
    };

    HomeScreen(AppRouter &router, Content content, Actions actions, AppLifecycle *lifecycle, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The actions name the page as their context, so they are given once it exists.
    void setActions(Actions actions) { m_actions = std::move(actions); }

    [[nodiscard]] bool isCompact() const { return width() < kCompactWidth; }
    [[nodiscard]] bool headerScrollsAway() const;
    [[nodiscard]] int gridColumns() const;
    [[nodiscard]] int cardHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] QWidget *buildHeader();
    [[nodiscard]] QWidget *buildQuickActions();
    void renderHeader();
    void applyWidth();
    void openKeptLocation();

    AppRouter &m_router;
    HomeHolders m_holders;
    Actions m_actions;
    DashboardContext m_context;
    QWidget *m_header = nullptr;
    ElidedLabel *m_greeting = nullptr;
    QLabel *m_storeArrow = nullptr;
    QPushButton *m_masterData = nullptr;
    QLabel *m_avatar = nullptr;
    QToolButton *m_storeChip = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QVBoxLayout *m_scrolling = nullptr;
    QScrollArea *m_scroll = nullptr;
    MaxExtentGrid *m_grid = nullptr;
    std::vector<QuickActionButton *> m_quickActions;
    bool m_keptLocationAsked = false;
};

} // namespace korvan
