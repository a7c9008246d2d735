/*
 * Shows a QR code for an upload link and counts the files that arrive while the dialog is open.
 * The count present at opening is kept as a baseline, and what was received is the current count
 * minus that baseline. Changes enter through showFileCount, which the holder's signal calls when a
 * holder is given; it stores the count, repaints the status through refresh and announces a rise.
 * The constructor taking a holder delegates to the one taking a plain count, so both build the
 * same widgets.
 */
#include "features/attachments/ui/qr_upload_dialog.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/qr_code_image.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/blocs/attachments_bloc.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

namespace {

const QColor kReceivedGreen(0xFF2E7D32);
// Upper limit of the received count; anything above is shown as this number.
constexpr int kMaxReceived = 99999;

} // namespace

QString QrUploadDialog::receivedText(int received)
{
    return QString::number(received) + QStringLiteral(" file ricevuti! (In ascolto...)");
}

QString QrUploadDialog::alreadyPresentText(int initialCount)
{
    return u'(' + QString::number(initialCount) + QStringLiteral(" file già presenti nella pratica)");
}

QString QrUploadDialog::newFileText(int received)
{
    return QStringLiteral("Nuovo file ricevuto via QR Code! 📄 (") + QString::number(received) +
           QStringLiteral(" in questa sessione)");
}

QrUploadDialog::QrUploadDialog(QString link, const QString &title, std::shared_ptr<AttachmentsBloc> holder,
                               QWidget *parent, std::shared_ptr<Clock> clock)
    : QrUploadDialog(std::move(link), title, int(holder->state().allFiles().size()), parent, std::move(clock))
{
    m_holder = std::move(holder);
    // With this as the context object, Qt drops the connection when the dialog is destroyed, so
    // the lambda cannot run on a dead dialog.
    connect(m_holder.get(), &StateHolder::changed, this,
            [this] { showFileCount(int(m_holder->state().allFiles().size())); });
}

QrUploadDialog::QrUploadDialog(QString link, const QString &title, int initialCount, QWidget *parent,
                               std::shared_ptr<Clock> clock)
    : QDialog(parent),
      m_data(std::move(link)),
      m_initialCount(std::max(initialCount, 0)),
      m_count(m_initialCount),
      m_clock(std::move(clock)),
      m_qrImage(qrCodeImage(m_data, qRound(kQrSide * qApp->devicePixelRatio())))
{
    setObjectName(QStringLiteral("qrUploadDialog"));
    setWindowTitle(title);
    setModal(true);
    const QColor primary = KorvanThemeContext::of(this).primary();
    auto *column = new QVBoxLayout(this);

    auto *icon = new PlainLabel(this);
    icon->setPixmap(korvanIconPixmap(KorvanIcon::qrCodeScanner, 48, primary));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *heading = new PlainLabel(title, this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);

    // The content keeps its size and scrolls on a small screen rather than squeezing the code.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedSize(350, 400);
    auto *content = new QWidget(scroll);
    auto *inner = new QVBoxLayout(content);
    inner->setSpacing(12);
    auto *explanation = new PlainLabel(kExplanation, content);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setStyleSheet(QStringLiteral("color: grey;"));
    inner->addWidget(explanation);
    auto *code = new PlainLabel(content);
    code->setObjectName(QStringLiteral("qrUploadCode"));
    // Drawn at the screen's own pixels, one image pixel to one screen pixel.
    QPixmap codePixmap = QPixmap::fromImage(m_qrImage);
    // The image was made kQrSide times the pixel ratio wide. Setting the ratio makes it take up
    // kQrSide logical pixels again: at a ratio of 2 it has twice as many pixels per side but the
    // same size on screen.
    codePixmap.setDevicePixelRatio(qApp->devicePixelRatio());
    code->setPixmap(codePixmap);
    code->setFixedSize(kQrSide, kQrSide);
    code->setToolTip(plainToolTip(m_data));
    inner->addWidget(code, 0, Qt::AlignHCenter);
    auto *statusRow = new QHBoxLayout;
    m_statusIcon = new PlainLabel(content);
    m_status = new PlainLabel(content);
    m_status->setObjectName(QStringLiteral("qrUploadStatus"));
    m_status->setWordWrap(true);
    statusRow->addStretch();
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 1);
    statusRow->addStretch();
    inner->addLayout(statusRow);
    m_note = new PlainLabel(content);
    m_note->setObjectName(QStringLiteral("qrUploadNote"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setStyleSheet(QStringLiteral("color: grey; font-size: 11px;"));
    inner->addWidget(m_note);
    auto *listening = new QProgressBar(content);
    // An equal minimum and maximum makes the bar run without end, as there is no known total to
    // measure progress against.
    listening->setRange(0, 0);
    listening->setTextVisible(false);
    listening->setMaximumHeight(6);
    inner->addWidget(listening);
    inner->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 0, Qt::AlignHCenter);

    auto *close = new QPushButton(kCloseLabel, this);
    close->setObjectName(QStringLiteral("qrUploadClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignHCenter);
    // Must come last, since it fills the status icon, the status line and the note created above.
    refresh();
}

int QrUploadDialog::received() const
{
    // Files removed during the session could push the difference below zero, so it is clamped: a
    // baseline of 3 gives 2 at a count of 5, and 0 at a count of 2.
    return std::clamp(m_count - m_initialCount, 0, kMaxReceived);
}

QString QrUploadDialog::statusText() const
{
    return m_status->text();
}

QString QrUploadDialog::noteText() const
{
    // isHidden() reflects the choice made in refresh, whereas isVisible() would also be false
    // while the dialog itself is not on screen.
    return m_note->isHidden() ? QString() : m_note->text();
}

void QrUploadDialog::showFileCount(int count)
{
    // Compared with the previous count, not the baseline, and before it is overwritten. A state
    // change that leaves the number of files alone therefore brings no message.
    const bool more = count > m_count;
    m_count = count;
    // Runs after m_count is stored because refresh works out the received number from it.
    refresh();
    if (more)
        SnackBar::show(this, newFileText(received()), kSnackGreen, std::chrono::seconds(2), m_clock);
}

void QrUploadDialog::refresh()
{
    // Text, icon and colour all derive from this one number, so they cannot disagree. Below 1 the
    // dialog waits in the theme's colour; from 1 on it turns green.
    const int now = received();
    const QColor colour = now < 1 ? KorvanThemeContext::of(this).primary() : kReceivedGreen;
    m_statusIcon->setPixmap(korvanIconPixmap(now < 1 ? KorvanIcon::hourglass : KorvanIcon::check, 20, colour));
    m_status->setText(now < 1 ? kWaiting : receivedText(now));
    m_status->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(colour.name()));
    m_note->setText(alreadyPresentText(m_initialCount));
    // The note about earlier files gives way once something arrives, and is not shown when the
    // record had none at opening.
    m_note->setVisible(now == 0 && m_initialCount > 0);
}

} // namespace korvan
