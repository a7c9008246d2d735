/*
 * Shows one staff member as a card built from child widgets and turns clicks on it into signals.
 * The constructor makes the avatar, the text column and, for a manager, the "⋮" button from its
 * own copy of the member, so the card keeps showing the data it was given. buildMenu appends to
 * the row layout that the constructor installs and reads the stored member, so it runs after both
 * are in place. The card changes no data itself: whoever listens to its signals does the work.
 */
#include "features/master_data/staff/ui/staff_card.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "features/master_data/staff/ui/staff_avatar.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain text keeps a name such as "<b>Rossi</b>" from being read as markup. The object name must
// be Latin-1.
QLabel *line(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A missing address and one made of spaces both count as none. A true result also means the
// optional holds a value, which the constructor relies on when it dereferences it.
bool hasEmail(const StaffMemberModel &member)
{
    return !member.email.value_or(QString()).trimmed().isEmpty();
}

} // namespace

StaffCard::StaffCard(const StaffMemberModel &member, bool canManage, QWidget *parent)
    : QFrame(parent), m_member(member), m_canManage(canManage)
{
    setObjectName(u"staffCard"_s);
    setProperty(kKorvanRoleProperty, kRoleCard);
    setAttribute(Qt::WA_StyledBackground);
    if (canManage)
        setCursor(Qt::PointingHandCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new StaffAvatar(member.name, 40, this), 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *title = new QHBoxLayout;
    auto *name = line(member.name, this, "staffName");
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    title->addWidget(name, 1);
    if (!member.isActive) {
        auto *badge = line(u"DISATTIVATO"_s, this, "staffInactiveBadge");
        // Undoes the wrapping that line() turns on, so the badge stays on one line while the name
        // beside it takes the stretch.
        badge->setWordWrap(false);
        badge->setStyleSheet(
            u"background: %1; color: white; border-radius: 4px; padding: 1px 6px; font-size: 10px;"_s.arg(
                kDeactivateRed.name()));
        title->addWidget(badge, 0, Qt::AlignVCenter);
    }
    text->addLayout(title);
    if (hasEmail(member)) {
        // An address has no place to wrap: a long one ends in "…" and shows whole in its tooltip.
        auto *email = new ElidedLabel(*member.email, this);
        email->setObjectName(u"staffEmail"_s);
        text->addWidget(email);
    }
    const QString phone = member.phoneNumber.value_or(QString()).trimmed();
    text->addWidget(line(phone.isEmpty() ? u"Nessun telefono"_s : phone, this, "staffPhone"));
    if (const QString job = member.jobTitle.value_or(QString()).trimmed(); !job.isEmpty())
        text->addWidget(line(u"Qualifica: "_s + job, this, "staffJobTitle"));
    row->addLayout(text, 1);

    // Comes after the text column is in the row, so the button lands at its right.
    if (canManage)
        buildMenu();
    if (!member.isActive) {
        // The selector matches the object name set above. A bare border rule would also reach the
        // labels inside the card.
        setStyleSheet(u"#staffCard { border: 1px solid %1; }"_s.arg(kDeactivateRed.name()));
        // An effect on the card covers its children too, so text, avatar and button fade together.
        auto *dimmed = new QGraphicsOpacityEffect(this);
        dimmed->setOpacity(0.6);
        setGraphicsEffect(dimmed);
    }
}

void StaffCard::buildMenu()
{
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(u"staffMenuButton"_s);
    m_menuButton->setText(u"⋮"_s);
    m_menuButton->setToolTip(u"Azioni"_s);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setAutoRaise(true);
    // Hides the arrow that Qt adds to a tool button with a menu.
    m_menuButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    auto *menu = new QMenu(m_menuButton);
    const QColor iconColour = KorvanThemeContext::of(this).secondaryText();
    if (hasEmail(m_member)) {
        QAction *invite = m_member.hasJoined
                              ? menu->addAction(korvanIcon(KorvanIcon::lock, iconColour), u"Reset Password"_s)
                              : menu->addAction(korvanIcon(KorvanIcon::send, iconColour), u"Re-invia Invito"_s);
        invite->setObjectName(u"invite_reset"_s);
        connect(invite, &QAction::triggered, this, &StaffCard::inviteOrResetRequested);
    }
    QAction *toggle = m_member.isActive
                          ? menu->addAction(korvanIcon(KorvanIcon::warning, kDeactivateRed), u"Disattiva Addetto"_s)
                          : menu->addAction(korvanIcon(KorvanIcon::check, kReactivateGreen), u"Riattiva Addetto"_s);
    toggle->setObjectName(u"toggle_active"_s);
    connect(toggle, &QAction::triggered, this, &StaffCard::toggleActiveRequested);
    m_menuButton->setMenu(menu);
    layout()->addWidget(m_menuButton);
    // The cast holds because the constructor installs a QHBoxLayout as the card's layout.
    static_cast<QHBoxLayout *>(layout())->setAlignment(m_menuButton, Qt::AlignTop);
}

void StaffCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The position is relative to the card, so a press that is dragged off and released outside,
    // say at x = -5, opens nothing.
    if (m_canManage && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
}

} // namespace korvan
