/*
 * Builds the common outline of a dashboard card and the small widgets that cards put in it. The
 * constructor lays out the header and leaves an empty body layout, which a subclass fills and
 * refills through body(). A left click that reaches the frame itself runs the callback given at
 * construction. The free functions only create widgets under the given parent; adding them to a
 * layout is left to the caller.
 */
#include "features/home/ui/dashboard_card_frame.h"

#include "core/theme/korvan_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

namespace korvan {

DashboardCardFrame::DashboardCardFrame(const QString &objectName, const QString &title, KorvanIcon icon,
                                       const QColor &iconColour, std::function<void()> onOpen, QWidget *parent)
    : QFrame(parent), m_onOpen(std::move(onOpen))
{
    setObjectName(objectName);
    setProperty(kKorvanRoleProperty, kRoleCard);
    setAttribute(Qt::WA_StyledBackground);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *iconLabel = new PlainLabel(this);
    iconLabel->setObjectName(QStringLiteral("cardHeaderIcon"));
    setIconPixmap(*iconLabel, icon, 22, iconColour);
    iconLabel->setFixedSize(36, 36);
    iconLabel->setAlignment(Qt::AlignCenter);
    header->addWidget(iconLabel);
    auto *titleLabel = new ElidedLabel(title, this);
    titleLabel->setObjectName(objectName + QStringLiteral("Title"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    header->addWidget(titleLabel, 1);
    column->addLayout(header);
    // The body takes all the height the header leaves, so its content can change without moving
    // the header.
    m_body = new QVBoxLayout;
    column->addLayout(m_body, 1);
}

void DashboardCardFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the card cancels the click. Buttons inside accept their own left clicks,
    // so those don't open the page as well. An empty callback makes the card inert.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
        m_onOpen();
    QFrame::mouseReleaseEvent(event);
}

QLabel *cardMessage(const QString &objectName, QWidget *parent)
{
    // The label starts without text; the caller sets it.
    auto *label = new PlainLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

namespace {

constexpr int kBusySize = 28;

} // namespace

QWidget *cardBusy(const QString &objectName, QWidget *parent)
{
    auto *busy = new ProgressSpinner(kBusySize, parent);
    busy->setObjectName(objectName);
    return busy;
}

QScrollArea *cardScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The second selector reaches through the viewport to the content widget, which would
    // otherwise paint its own background over the card's.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // From here the scroll area owns the content and deletes it with itself.
    scroll->setWidget(content);
    return scroll;
}

} // namespace korvan
