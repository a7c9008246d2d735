#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace korvan {

class ReminderDefaultsCubit;

// The session's staff member's default reminders: one card each, a delete button on every card and a
// floating "Aggiungi" button for a new rule. Every failure shows its message in a red bar.
class ReminderSettingsScreen final : public QWidget
{
    Q_OBJECT
public:
    ReminderSettingsScreen(std::shared_ptr<ReminderDefaultsCubit> cubit, std::function<void()> goBack,
                           QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    // The cards in the list's order.
    [[nodiscard]] QList<QWidget *> cards() const;
    // Modal over the page, without blocking: the rule is added when the dialog's button accepts it.
    void openNewRuleDialog();

private:
    void render();

    std::shared_ptr<ReminderDefaultsCubit> m_cubit;
    QStackedLayout *m_pages = nullptr;
    QVBoxLayout *m_list = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace korvan
