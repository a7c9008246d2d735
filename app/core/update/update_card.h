#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace korvan {

// What an update card shows, from the state of its holder.
struct UpdateCardView
{
    bool mandatory = false;
    QString markup; // the message, in the program's markup: versions may be in bold
    std::optional<QString> error;
    bool installing = false;
    double progress = 0;
    QString status;
    bool canInstall = true;     // "AGGIORNA ORA"
    bool canPostpone = false;   // "PIÙ TARDI"
    bool canClose = false;      // the header's "Chiudi e rimanda"
    bool offersBrowser = false; // "Scarica manualmente dal browser"
};

// The content shared by the update overlay's card and the manual check's dialog: header, message, the
// failure in a pale red box, the progress while installing, otherwise the buttons. The overlay stacks its
// buttons at full width; the dialog lines them up at the end of a row.
class UpdateCard final : public QWidget
{
    Q_OBJECT
public:
    enum class Buttons { stacked, row };

    explicit UpdateCard(Buttons buttons, QWidget *parent = nullptr);

    void show(const UpdateCardView &view);

Q_SIGNALS:
    void installClicked();
    void postponeClicked();
    void browserClicked();

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_install = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_browser = nullptr;
};

} // namespace korvan
