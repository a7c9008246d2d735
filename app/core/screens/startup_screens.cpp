/*
 * Builds the two start-up pages from the same centred column and icon label. The loading page is
 * fixed once constructed, while the error page lets its message be changed. A click on retry is
 * only passed on as a signal, so whoever shows the page has to connect it to the actual reload.
 */
#include "core/screens/startup_screens.h"

#include "core/screens/status_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korvan {

namespace {

constexpr int kIconSize = 64;
constexpr int kProgressSize = 36;
constexpr QRgb kBlue = 0xFF2196F3;

// Constructing the layout with the owner installs it there and hands over its ownership, so
// callers only add widgets to what is returned.
QVBoxLayout *centredColumn(QWidget *owner)
{
    auto *column = new QVBoxLayout(owner);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(16);
    return column;
}

QLabel *iconLabel(const QPixmap &pixmap, QWidget *parent)
{
    auto *label = new PlainLabel(parent);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

LoadingScreen::LoadingScreen(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = centredColumn(this);
    column->addWidget(iconLabel(lightningBoltIcon(kIconSize, QColor::fromRgba(kBlue)), this), 0, Qt::AlignCenter);

    // Aligning the item itself keeps the spinner at its own size in the middle instead of
    // stretching it across the column.
    column->addWidget(new ProgressSpinner(kProgressSize, QColor::fromRgba(kBlue), this), 0, Qt::AlignCenter);

    auto *text = new PlainLabel(QStringLiteral("Inizializzazione sessione..."), this);
    text->setStyleSheet(QStringLiteral("color: grey; font-weight: bold;"));
    column->addWidget(text, 0, Qt::AlignCenter);
}

SessionErrorScreen::SessionErrorScreen(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = centredColumn(this);
    column->addWidget(iconLabel(noNetworkIcon(kIconSize, QColor(Qt::gray)), this), 0, Qt::AlignCenter);

    // The fallback stands from the start, so the page has a text even if setMessage is not called.
    m_message = new PlainLabel(kFallbackMessage, this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont font = m_message->font();
    font.setPixelSize(16);
    m_message->setFont(font);
    // Added without an alignment, unlike its neighbours, so the wrapping label can use the
    // column's width.
    column->addWidget(m_message);

    m_retry = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), kRetryLabel, this);
    column->addWidget(m_retry, 0, Qt::AlignCenter);
    connect(m_retry, &QPushButton::clicked, this, &SessionErrorScreen::retryRequested);
}

void SessionErrorScreen::setMessage(const std::optional<QString> &message)
{
    m_message->setText(message && !message->isEmpty() ? *message : kFallbackMessage);
}

// Returns what is on display, so after an empty message this is the fallback text.
QString SessionErrorScreen::message() const
{
    return m_message->text();
}

} // namespace korvan
