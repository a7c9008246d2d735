#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QPushButton;

namespace korvan {

// The rule the user chose in the dialog.
struct ReminderChoice
{
    QString channel;
    qint64 minutesBefore = 0;
};

// The words of the dialog and the warnings it offers; the settings' own by default.
struct ReminderDialogLook
{
    QString title = QStringLiteral("Nuova Regola di Avviso");
    QString whenLabel = QStringLiteral("Quando vuoi essere avvisato?");
    QString channelLabel = QStringLiteral("Come vuoi essere avvisato?");
    std::vector<qint64> minuteChoices{5, 15, 60, 120, 1440};
    QString pushLabel = QStringLiteral("Notifica App (Push)");
    QString emailLabel = QStringLiteral("Email");
    QString actionLabel = QStringLiteral("Aggiungi Regola");
};

// A new default reminder: when (5 minutes to 1 day before) and how (notification or e-mail). Opens at
// 15 minutes by notification every time.
class NewReminderDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit NewReminderDialog(QWidget *parent = nullptr, const ReminderDialogLook &look = {});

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
