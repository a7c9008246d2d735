#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

namespace korvan {

// The rule the user chose in the dialog.
struct ReminderChoice
{
    QString channel;
    qint64 minutesBefore = 0;
};

// A new default reminder: when (5 minutes to 1 day before) and how (notification or e-mail). Opens at
// 15 minutes by notification every time.
class NewReminderDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit NewReminderDialog(QWidget *parent = nullptr);

    [[nodiscard]] ReminderChoice choice() const;
    [[nodiscard]] QComboBox *whenBox() const { return m_when; }
    [[nodiscard]] QComboBox *channelBox() const { return m_channel; }
    [[nodiscard]] QPushButton *addButton() const { return m_add; }

private:
    QComboBox *m_when = nullptr;
    QComboBox *m_channel = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace korvan
