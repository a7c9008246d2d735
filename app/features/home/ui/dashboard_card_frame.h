#pragma once

#include "core/widgets/korvan_icons.h"

#include <QFrame>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace korvan {

// The outlined frame every dashboard card shares: an icon square and a bold one-line title on top, the
// card's body below. A click on the card outside its own buttons runs onOpen (the card's page).
class DashboardCardFrame : public QFrame
{
    Q_OBJECT
public:
    // The header's glyph is drawn in the colour given ("cardHeaderIcon").
    DashboardCardFrame(const QString &objectName, const QString &title, KorvanIcon icon, const QColor &iconColour,
                       std::function<void()> onOpen, QWidget *parent = nullptr);

protected:
    [[nodiscard]] QVBoxLayout *body() const { return m_body; }
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onOpen;
    QVBoxLayout *m_body = nullptr;
};

// A centred, wrapping message of a card's body (empty, failure); added centred in its cell, it is only as tall
// as its text, so a card cut by the page's edge never shows a strip of label without its words.
[[nodiscard]] QLabel *cardMessage(const QString &objectName, QWidget *parent);
// The spinner of a card's body while its first rows load.
[[nodiscard]] QWidget *cardBusy(const QString &objectName, QWidget *parent);
// A frameless scrolling area on the card's own background, holding content.
[[nodiscard]] QScrollArea *cardScroll(QWidget *content, QWidget *parent);

} // namespace korvan
