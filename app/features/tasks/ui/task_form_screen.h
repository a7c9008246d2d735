#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class PageAppBar;
class TaskFormCubit;
class TaskStaffList;

// "Nuovo Task" / "Modifica Task": scope, title, description, status of a stored task, due date, the
// acting member's reminder rules and the assignees. Wider than 800 pixels the staff stand in a panel
// beside the form; narrower, the "Assegna Staff" button opens them in a dialog.
class TaskFormScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTwoColumnsAbove = 800;
    // Narrower than a phone, the form's column gives up half its side margins to its long reminder link.
    static constexpr int kTightMarginsBelow = 360;

    TaskFormScreen(std::shared_ptr<TaskFormCubit> cubit, std::function<void()> close, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *completeButton() const { return m_complete; }
    [[nodiscard]] QPushButton *assignButton() const { return m_assign; }
    [[nodiscard]] QWidget *staffPanel() const { return m_panel; }
    [[nodiscard]] QLineEdit *titleField() const { return m_title; }
    [[nodiscard]] QPlainTextEdit *descriptionField() const { return m_description; }
    [[nodiscard]] QComboBox *statusBox() const { return m_status; }
    void openStaffDialog();
    void openReminderDialog();
    void openDueDateDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildForm(QWidget *parent);
    void render();
    void renderReminders();
    void react();
    void placeColumns();

    std::shared_ptr<TaskFormCubit> m_cubit;
    std::function<void()> m_close;
    int m_lastStatus = -1;
    PageAppBar *m_bar = nullptr;
    QStackedLayout *m_pages = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_saving = nullptr;
    QPushButton *m_complete = nullptr;
    QCheckBox *m_global = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QWidget *m_statusRow = nullptr;
    QComboBox *m_status = nullptr;
    QLabel *m_due = nullptr;
    QToolButton *m_clearDue = nullptr;
    QWidget *m_reminderBox = nullptr;
    QVBoxLayout *m_reminderRows = nullptr;
    QVBoxLayout *m_formColumn = nullptr;
    QPushButton *m_assign = nullptr;
    QWidget *m_panel = nullptr;
    QFrame *m_divider = nullptr;
};

} // namespace korvan
