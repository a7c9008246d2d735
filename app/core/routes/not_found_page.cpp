/*
 * Lays out the page for a location or name without a route: title, explanation, what was asked for
 * and one button. Where the button leads is decided by the goBack callback handed in, so the page
 * itself needs no router.
 */
#include "core/routes/not_found_page.h"

#include "core/widgets/message_page.h"
#include "core/widgets/plain_label.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

NotFoundPage::NotFoundPage(const QString &asked, GoBack goBack, const QString &backLabel, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = startMessagePage(*this, QStringLiteral("notFoundPage"), kTitle);
    // The explanation and the address asked for wrap on a narrow window rather than being cut off.
    auto *explanation = new PlainLabel(kExplanation, this);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignCenter);
    column->addWidget(explanation);
    auto *address = new PlainLabel(asked, this);
    address->setWordWrap(true);
    address->setAlignment(Qt::AlignCenter);
    address->setObjectName(QStringLiteral("notFoundLocation"));
    address->setStyleSheet(QStringLiteral("color: grey;"));
    column->addWidget(address);
    column->addSpacing(8);
    m_back = new QPushButton(backLabel, this);
    m_back->setObjectName(QStringLiteral("notFoundBackButton"));
    m_back->setMinimumHeight(40);
    // The callback moves into the connection, which has this page as its context and so ends with
    // it; with an empty goBack a click does nothing.
    connect(m_back, &QPushButton::clicked, this, [goBack = std::move(goBack)] {
        if (goBack)
            goBack();
    });
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace korvan
