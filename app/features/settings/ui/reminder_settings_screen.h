#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace korvan {

class NewReminderDialog;
class ReminderDefaultsCubit;

// Opens the new-rule dialog modally; the program's one shows it, tests answer it by hand.
using NewReminderDialogRunner = std::function<int(NewReminderDialog &dialog)>;

// The session's staff member's default reminders: one card each, a delete button on every card and a
// floating "Aggiungi" button for a new rule. Every failure shows its message in a red bar.
class ReminderSettingsScreen final : public QWidget
{
    Q_OBJECT
public:
    ReminderSettingsScreen(std::shared_ptr<ReminderDefaultsCubit> cubit, std::function<void()> goBack,
                           NewReminderDialogRunner runDialog = {}, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    // The cards in the list's order.
    [[nodiscard]] QList<QWidget *> cards() const;
    void openNewRuleDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void placeAddButton();

    std::shared_ptr<ReminderDefaultsCubit> m_cubit;
    NewReminderDialogRunner m_runDialog;
    QStackedLayout *m_pages = nullptr;
    QVBoxLayout *m_list = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace korvan
