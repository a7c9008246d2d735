#pragma once

#include "core/widgets/korvan_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QLabel;

namespace korvan {

// How a card of the hub opens its register: by going to the register's path, which places the hub
// beneath it, or by pushing a named route on top of the hub.
enum class HubCardMove { goToPath, pushNamedRoute };

struct HubCardEntry
{
    QString key; // the register's route name
    QString title;
    QString subtitle;
    QColor colour;
    KorvanIcon icon;
    HubCardMove move;
    QString target; // the path or the route name, as the move needs
};

// A large card of the hub: a round badge with the register's icon in its colour, the title on one line
// and the subtitle on at most two, centred; a click or the keyboard anywhere on it opens the register.
class MasterDataHubCard final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    static constexpr int kBadgeDiameter = 64;
    static constexpr int kIconSize = 32;

    explicit MasterDataHubCard(const HubCardEntry &entry, QWidget *parent = nullptr);

    [[nodiscard]] const HubCardEntry &entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void restyle();

    HubCardEntry m_entry;
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

} // namespace korvan
