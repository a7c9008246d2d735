/*
 * Builds a scrolling strip of filter buttons that mirror a filter held elsewhere. A press emits
 * statusChosen, statusCleared or resetAsked and changes no filter here; the owner answers through
 * showFilters, which stores the values and calls restyle. Because restyle derives the checked
 * marks, the icons and the reset button's visibility from m_filter and m_active, it also runs
 * after a status press and on a theme change.
 */
#include "features/tickets/ui/ticket_status_chips.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "features/tickets/models/ticket_status_visuals.h"
#include "features/tickets/ui/ticket_icons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kAllBlue(0x21, 0x96, 0xF3);
const QColor kResetRed(0xFF, 0x52, 0x52);
constexpr int kRowHeight = 50;

// %1 to %3 occur twice, and one arg() call replaces both occurrences, so three values fill six
// places: kAllBlue gives rgba(33, 150, 243, ...) for the background and for the border.
QString chipStyle(const QColor &fill)
{
    return u"QPushButton { background: transparent; color: palette(text); border: 1px solid palette(mid);"
           u" border-radius: 14px; padding: 5px 12px; }"
           u"QPushButton:checked { background: rgba(%1, %2, %3, 0.2); border-color: rgba(%1, %2, %3, 0.6); }"_s
               .arg(fill.red())
               .arg(fill.green())
               .arg(fill.blue());
}

} // namespace

TicketStatusChips::TicketStatusChips(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ticketStatusChips"_s);
    setFixedHeight(kRowHeight);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget(scroll);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    // Adding to row moves the button under strip, the widget that scrolls, although it is created
    // with this as its parent.
    const auto chip = [this, row](const QString &label, const QIcon &icon, const QString &objectName) {
        auto *button = new QPushButton(icon, label, this);
        button->setObjectName(objectName);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        return button;
    };
    m_reset = chip(u"Azzera filtri"_s, ticketIcon(TicketIcon::filterOff, kResetRed), u"resetFiltersChip"_s);
    m_reset->setCheckable(false);
    m_reset->setStyleSheet(u"QPushButton { color: #FF5252; border: 1px solid #FF5252; border-radius: 14px;"
                           u" padding: 5px 12px; background: transparent; }"_s);
    connect(m_reset, &QPushButton::clicked, this, &TicketStatusChips::resetAsked);
    m_all = chip(u"Tutti"_s, QIcon(), u"allStatusesChip"_s);
    m_all->setStyleSheet(chipStyle(kAllBlue));
    // Qt has already toggled the button when clicked arrives. With no filter set, the press has
    // just unchecked it, and restyle checks it again without a signal being sent.
    connect(m_all, &QPushButton::clicked, this, [this] {
        if (m_filter)
            Q_EMIT statusCleared();
        restyle();
    });
    for (const TicketStatus status : kTicketStatuses) {
        QPushButton *button = chip(ticketStatusLabel(status), QIcon(), u"statusChip_"_s + ticketStatusValue(status));
        button->setStyleSheet(chipStyle(TicketStatusVisuals::of(status).color));
        // An empty m_filter equals no status, so the press then counts as a choice. The signal
        // goes first so that a listener calling showFilters at once is already reflected in
        // restyle.
        connect(button, &QPushButton::clicked, this, [this, status] {
            if (m_filter == status)
                Q_EMIT statusCleared();
            else
                Q_EMIT statusChosen(status);
            restyle();
        });
        m_statuses.emplace_back(status, button);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    outer->addWidget(scroll);
    // The neutral marks are drawn in the text colour of the theme in force: a switch to dark redraws them.
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

QPushButton *TicketStatusChips::chipFor(TicketStatus status) const
{
    for (const auto &[chipStatus, button] : m_statuses)
        if (chipStatus == status)
            return button;
    return nullptr;
}

void TicketStatusChips::showFilters(std::optional<TicketStatus> filter, bool activeFilters)
{
    // m_shownOnce lets the first call through even when it brings the default values, no filter
    // and false.
    if (m_shownOnce && filter == m_filter && activeFilters == m_active)
        return;
    m_shownOnce = true;
    m_filter = filter;
    m_active = activeFilters;
    restyle();
}

void TicketStatusChips::restyle()
{
    // A press toggles a checkable button: the chips tell the holder's filter, never their own.
    m_reset->setVisible(m_active);
    // setChecked does not emit clicked, so correcting the marks here cannot start another round of
    // signals.
    m_all->setChecked(!m_filter);
    const QColor neutral = KorvanThemeContext::of(this).primaryText();
    m_all->setIcon(ticketIcon(TicketIcon::gridView, neutral));
    for (const auto &[status, button] : m_statuses) {
        const bool chosen = m_filter == status;
        button->setChecked(chosen);
        button->setIcon(
            QIcon(chosen ? TicketStatusVisuals::pixmap(status, 18) : TicketStatusVisuals::pixmap(status, 18, neutral)));
    }
}

} // namespace korvan
