/*
 * Lays out a page's top bar as one horizontal row: an optional back arrow, the title, then the
 * actions appended at the right. The title holds the row's stretch and so pushes the actions to
 * the edge, until followTitleWith hands that stretch to an empty gap. Colours and text style come
 * from the theme through restyle, which runs once at construction and is also given to
 * followKorvanTheme as its callback.
 */
#include "core/widgets/page_app_bar.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

PageAppBar::PageAppBar(const QString &title, std::function<void()> goBack, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"pageAppBar"_s);
    setProperty(kKorvanRoleProperty, kRoleAppBar);
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(56);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 4, 12, 4);
    // An empty goBack leaves m_back null, which restyle checks before it sets the arrow's icon.
    if (goBack) {
        m_back = new QToolButton(this);
        m_back->setObjectName(u"pageBackButton"_s);
        m_back->setAutoRaise(true);
        m_back->setToolTip(u"Indietro"_s);
        m_back->setAccessibleName(u"Indietro"_s);
        m_back->setIconSize(QSize(24, 24));
        connect(m_back, &QToolButton::clicked, this, [goBack = std::move(goBack)] { goBack(); });
        m_row->addWidget(m_back);
    }
    m_title = new ElidedLabel(title, this);
    m_title->setObjectName(u"pageTitle"_s);
    m_title->setProperty(kKorvanRoleProperty, kRoleAppBarTitle);
    m_row->addWidget(m_title, 1);
    // Comes after the title and the arrow are made, since restyle uses both.
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

void PageAppBar::setTitle(const QString &title)
{
    m_title->setFullText(title);
}

QString PageAppBar::title() const
{
    return m_title->fullText();
}

void PageAppBar::followTitleWith(QWidget *beside)
{
    // The title keeps no more than its words' width, the room left over going after the widget.
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // With an arrow the title is item 1, so the widget becomes item 2 and the gap item 3; actions
    // added earlier move to 4 and on.
    const int at = m_row->indexOf(m_title);
    m_row->setStretch(at, 0);
    m_row->insertWidget(at + 1, beside, 0, Qt::AlignVCenter);
    m_row->insertStretch(at + 2, 1);
}

void PageAppBar::addAction(QWidget *action)
{
    action->setParent(this);
    m_row->addWidget(action);
}

// The icon stays as given: restyle recolours the back arrow alone.
QToolButton *PageAppBar::addIconAction(const QString &objectName, const QString &tip, const QIcon &icon)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setToolTip(plainToolTip(tip));
    button->setAutoRaise(true);
    button->setIcon(icon);
    addAction(button);
    return button;
}

void PageAppBar::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    applyTextStyle(*m_title, theme.theme().appBar.title);
    if (m_back)
        m_back->setIcon(korvanIcon(KorvanIcon::arrowBack, theme.theme().appBar.iconColor));
}

} // namespace korvan
