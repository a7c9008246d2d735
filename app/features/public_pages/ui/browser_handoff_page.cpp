/*
 * Builds a page that opens its address in the browser while it is being constructed and then says
 * how that went. The constructor and the open-again button share openInBrowser(), so each try
 * rewrites the same status label. What opening and going back do is left to the two callbacks
 * handed in by the caller.
 */
#include "features/public_pages/ui/browser_handoff_page.h"

#include "core/widgets/message_page.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

BrowserHandoffPage::BrowserHandoffPage(QUrl address, Actions actions, QWidget *parent)
    : QWidget(parent), m_address(std::move(address)), m_actions(std::move(actions))
{
    QVBoxLayout *column = startMessagePage(*this, QStringLiteral("browserHandoffPage"), kTitle);
    m_status = new PlainLabel(this);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);
    column->addWidget(m_status);
    // The address is there to be read or copied, never to be followed from here: the button does that.
    auto *shown = new PlainLabel(m_address.toString(), this);
    shown->setObjectName(QStringLiteral("browserHandoffAddress"));
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignCenter);
    shown->setStyleSheet(QStringLiteral("color: grey;"));
    column->addWidget(shown);
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = new QPushButton(kBackLabel, this);
    m_back->setMinimumHeight(40);
    m_openAgain = new QPushButton(kOpenAgainLabel, this);
    m_openAgain->setMinimumHeight(40);
    buttons->addWidget(m_back);
    buttons->addWidget(m_openAgain);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    connect(m_openAgain, &QPushButton::clicked, this, &BrowserHandoffPage::openInBrowser);
    connect(m_back, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a page made without this callback has a back
        // button that does nothing.
        if (m_actions.goBack)
            m_actions.goBack();
    });
    // Comes last because openInBrowser() writes to m_status, which is null until the label is
    // made.
    openInBrowser();
}

QString BrowserHandoffPage::statusText() const
{
    return m_status->text();
}

void BrowserHandoffPage::openInBrowser()
{
    // A missing callback counts as a failed opening: the status then asks the user to copy the
    // address.
    const bool opened = m_actions.open && m_actions.open(m_address);
    m_status->setText(opened ? kOpened : kNotOpened);
}

} // namespace korvan
