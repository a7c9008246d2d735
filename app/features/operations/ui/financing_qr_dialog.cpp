/*
 * Shows a QR code whose link lets a customer fill in financing answers on another device, and
 * takes those answers over a realtime channel. One random session id names both the link and the
 * channel, which is how the two sides meet. A submission is acknowledged, read, passed on as note
 * text and then shown by switching from the waiting view to the received one; the buttons follow
 * that switch. Closing or destroying the dialog removes the channel, which ends the session.
 */
#include "features/operations/ui/financing_qr_dialog.h"

#include "core/blocs/launch.h"
#include "core/config/public_address.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/qr_code_image.h"

#include <supabase/client.h>

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

const QColor kSuccessGreen(0xFF2E7D32);

// A centred text that wraps within the view's width. Without a style the label gets no sheet of
// its own and keeps the look it inherits.
QLabel *wrappedLabel(const QString &text, QWidget *parent, const QString &style = {})
{
    auto *label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

} // namespace

// The id, the link and the image are each made from the one before. C++ initialises members in the
// order the class declares them, whatever the order written here, so the declarations must keep
// this sequence. The image is sized in screen pixels: a side of 200 at a ratio of 1.5 would give
// 300.
FinancingQrDialog::FinancingQrDialog(supabase::Client &client, const PublicAddress &address,
                                     NoteCallback onDataReceived, QWidget *parent, std::shared_ptr<Clock> clock)
    : QDialog(parent),
      m_client(client),
      m_onDataReceived(std::move(onDataReceived)),
      m_clock(std::move(clock)),
      m_sessionId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_deepLinkUrl(address.page(u"/financing/"_s + m_sessionId)),
      m_qrImage(qrCodeImage(m_deepLinkUrl.toString(QUrl::FullyEncoded), qRound(kQrSide * qApp->devicePixelRatio())))
{
    setObjectName(u"financingQrDialog"_s);
    setWindowTitle(kTitle);
    setModal(true);
    // Puts the copy button back to its first label and icon after copyLink has shown the
    // confirmation.
    m_copiedTimer = m_clock->createTimer([this] {
        m_copy->setText(kCopyLabel);
        setButtonTextIcon(*m_copy, KorvanIcon::contentCopy);
    });

    auto *column = new QVBoxLayout(this);
    // The content keeps its width and scrolls on a short screen rather than squeezing the code.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(400);
    m_views = new QStackedWidget(scroll);
    // Twenty pixels narrower than the scroll area, which leaves space at the side for a vertical
    // scroll bar; the horizontal one is switched off.
    m_views->setFixedWidth(380);
    QWidget *waitingView = buildWaitingView();
    // The order of adding fixes the indexes: waiting is 0 and received is 1, the numbers that the
    // button switch and showAnswers rely on.
    m_views->addWidget(waitingView);
    m_views->addWidget(buildReceivedView());
    scroll->setWidget(m_views);
    // As tall as the content where the screen allows, so that the code and the waiting line below it show whole
    // without scrolling. Measured with the texts wrapped at the view's width in their own fonts: the plain size
    // hint counted each text as one line and left the waiting line under the buttons.
    m_views->ensurePolished();
    const int needed = waitingView->layout()->totalHeightForWidth(m_views->width());
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - 160 : 600;
    // With 768 pixels available the room is 608: content needing 700 gets 608 and scrolls, content
    // needing 500 gets 500. On a screen of 350 the room would be 190, so the upper bound is raised
    // to 240, since std::clamp must not be given a maximum below its minimum.
    scroll->setMinimumHeight(std::clamp(needed, 240, std::max(room, 240)));
    column->addWidget(scroll, 1, Qt::AlignHCenter);

    // Comes after the views are made, because the buttons connect to their change of page.
    column->addLayout(buildActions());

    // The name carries the same session id as the link, so this dialog hears only the answers
    // given through its own code.
    m_channel = m_client.channel(u"financing_"_s + m_sessionId);
    m_channel->onBroadcast(u"submit"_s, this, [this](const QJsonObject &payload) { onSubmit(payload); });
    connect(m_channel, &supabase::RealtimeChannel::statusChanged, this,
            [](supabase::ChannelStatus status, const QString &message) {
                if (status == supabase::ChannelStatus::channelError || status == supabase::ChannelStatus::timedOut)
                    qWarning().noquote() << u"Errore setup realtime channel: "_s + message;
            });
    // Subscribed last, once the handlers for the answer and for the status are in place, so that
    // neither can be missed.
    m_channel->subscribe();
}

FinancingQrDialog::~FinancingQrDialog()
{
    // Covers a dialog destroyed without having been closed through done.
    stopListening();
}

// Accept, reject and the window's close button all pass through here, so this one override ends
// the session for each of them.
void FinancingQrDialog::done(int result)
{
    // Closed in any way, the session is over: a late answer finds nobody.
    stopListening();
    QDialog::done(result);
}

void FinancingQrDialog::stopListening()
{
    if (m_channel)
        launch(m_client.removeChannel(m_channel));
    // Cleared so that a second call does nothing, as when the destructor runs after done, and so
    // that onSubmit and isListening see the session as over.
    m_channel = nullptr;
}

// The actions stay in sight below the scrolling content: copy or cancel while waiting, close once received.
QHBoxLayout *FinancingQrDialog::buildActions()
{
    auto *actions = new QHBoxLayout;
    auto *cancel = new QPushButton(kCancelLabel, this);
    cancel->setObjectName(u"financingCancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_copy = new QPushButton(kCopyLabel, this);
    m_copy->setObjectName(u"financingCopy"_s);
    setButtonTextIcon(*m_copy, KorvanIcon::contentCopy);
    connect(m_copy, &QPushButton::clicked, this, &FinancingQrDialog::copyLink);
    m_close = new QPushButton(kCloseLabel, this);
    m_close->setObjectName(u"financingClose"_s);
    m_close->setIcon(korvanIcon(KorvanIcon::check, kSuccessGreen));
    // Set by hand because the dialog starts on the waiting view, and the connection below only
    // acts on a later change.
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addStretch();
    actions->addWidget(cancel);
    actions->addWidget(m_copy);
    actions->addWidget(m_close);
    // The buttons depend on the page alone: whatever switches the view also swaps cancel and copy
    // for close.
    connect(m_views, &QStackedWidget::currentChanged, this, [this, cancel](int view) {
        const bool received = view == 1;
        cancel->setVisible(!received);
        m_copy->setVisible(!received);
        m_close->setVisible(received);
    });
    return actions;
}

// Needs the QR image and the link to be ready, as they are after the constructor's initialisers.
// The theme's colour is read once here, so a later change of theme does not recolour the icon.
QWidget *FinancingQrDialog::buildWaitingView()
{
    const QColor primary = KorvanThemeContext::of(this).primary();
    auto *view = new QWidget(this);
    auto *inner = new QVBoxLayout(view);
    inner->setSpacing(12);
    auto *icon = new PlainLabel(view);
    icon->setPixmap(korvanIconPixmap(KorvanIcon::qrCodeScanner, 40, primary));
    inner->addWidget(icon, 0, Qt::AlignHCenter);
    inner->addWidget(wrappedLabel(kTitle, view, u"font-weight: bold; font-size: 18px;"_s));
    inner->addWidget(wrappedLabel(kSubtitle, view, u"color: grey;"_s));
    inner->addWidget(wrappedLabel(kExplanation, view));
    auto *notice = wrappedLabel(kLanguagesNotice, view, u"font-size: 12px;"_s);
    notice->setObjectName(u"financingLanguages"_s);
    inner->addWidget(notice);

    auto *card = new PlainLabel(view);
    card->setObjectName(u"financingCode"_s);
    // Drawn at the screen's own pixels, one image pixel to one screen pixel, on white whatever the theme.
    QPixmap codePixmap = QPixmap::fromImage(m_qrImage);
    // Tells Qt how dense the image is: 300 pixels at a ratio of 1.5 take up 200 units of layout,
    // which matches the side the card is built around.
    codePixmap.setDevicePixelRatio(qApp->devicePixelRatio());
    card->setPixmap(codePixmap);
    // The 24 extra units leave a white border of 12 on each side of the code, which scanners need
    // to find its edge.
    card->setFixedSize(kQrSide + 24, kQrSide + 24);
    card->setAlignment(Qt::AlignCenter);
    card->setStyleSheet(u"background: white; border-radius: 12px;"_s);
    card->setToolTip(plainToolTip(m_deepLinkUrl.toString()));
    inner->addWidget(card, 0, Qt::AlignHCenter);

    auto *waitingRow = new QHBoxLayout;
    waitingRow->addStretch();
    waitingRow->addWidget(new ProgressSpinner(16, view));
    auto *waiting = new PlainLabel(kWaiting, view);
    waiting->setObjectName(u"financingWaiting"_s);
    waiting->setStyleSheet(u"color: grey; font-size: 12px;"_s);
    waitingRow->addWidget(waiting);
    waitingRow->addStretch();
    inner->addLayout(waitingRow);
    inner->addStretch();
    return view;
}

QWidget *FinancingQrDialog::buildReceivedView()
{
    auto *view = new QWidget(this);
    auto *inner = new QVBoxLayout(view);
    inner->setSpacing(12);
    auto *icon = new PlainLabel(view);
    icon->setPixmap(korvanIconPixmap(KorvanIcon::check, 48, kSuccessGreen));
    inner->addWidget(icon, 0, Qt::AlignHCenter);
    auto *heading = wrappedLabel(kReceived, view, u"font-weight: bold; font-size: 18px;"_s);
    heading->setObjectName(u"financingReceived"_s);
    inner->addWidget(heading);
    auto *rows = new QGridLayout;
    // The order of these labels is the order of m_values, and showAnswers fills the values by
    // position. A row added or moved here has to be matched there.
    const QStringList labels{u"Stato civile"_s, u"Professione"_s, u"Reddito mensile"_s, u"Lingua cliente"_s};
    for (int row = 0; row < labels.size(); ++row) {
        auto *label = new PlainLabel(labels.at(row), view);
        label->setStyleSheet(u"color: grey;"_s);
        auto *value = new PlainLabel(view);
        value->setWordWrap(true);
        value->setStyleSheet(u"font-weight: bold;"_s);
        // An Arabic or Cyrillic answer stays in the value column's own place.
        value->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        rows->addWidget(label, row, 0, Qt::AlignTop);
        rows->addWidget(value, row, 1);
        m_values.append(value);
    }
    rows->setColumnStretch(1, 1);
    inner->addLayout(rows);
    auto *box = wrappedLabel(kInsertedNotice, view, u"border: 1px solid #4caf50; border-radius: 8px; padding: 8px;"_s);
    inner->addWidget(box);
    inner->addStretch();
    return view;
}

// Handles a broadcast from the customer's page. Unreadable answers leave the waiting view up and
// the channel open, so another submission can still arrive.
void FinancingQrDialog::onSubmit(const QJsonObject &payload)
{
    // A customer answering after the dialog was closed reaches nothing.
    if (!isVisible() || !m_channel)
        return;
    launch(m_channel->sendBroadcast(u"ack"_s, QJsonObject{{u"status"_s, u"ok"_s}}));
    const std::optional<FinancingAnswers> answers = FinancingTranslations::answersOf(payload);
    if (!answers) {
        // The answers are the customer's personal data: the log names the fault, never the content.
        qWarning().noquote() << u"Risposte di finanziamento illeggibili: un campo ha il tipo sbagliato"_s;
        return;
    }
    // The callback is optional; it receives the answers as one note text, before the dialog shows
    // them field by field.
    if (m_onDataReceived)
        m_onDataReceived(answers->noteText());
    showAnswers(*answers);
}

void FinancingQrDialog::showAnswers(const FinancingAnswers &answers)
{
    m_received = true;
    // The marital status and the income arrive as indexes; one that has no text shows the "not
    // available" wording instead. The occupation and the language are shown as they came.
    m_values[0]->setText(FinancingTranslations::maritalStatusText(answers.maritalStatusIndex).value_or(kNotAvailable));
    m_values[1]->setText(answers.occupation);
    m_values[2]->setText(FinancingTranslations::incomeText(answers.incomeRangeIndex).value_or(kNotAvailable));
    m_values[3]->setText(answers.languageName);
    // Changing the page also triggers the button switch set up in buildActions, so nothing else
    // has to be updated here.
    m_views->setCurrentIndex(1);
}

// False while the subscription is still being set up, after it has failed and once the dialog has
// stopped listening.
bool FinancingQrDialog::isListening() const
{
    return m_channel && m_channel->status() == supabase::ChannelStatus::subscribed;
}

// Gives the texts in row order: marital status, occupation, income, language.
QStringList FinancingQrDialog::shownValues() const
{
    QStringList shown;
    for (const QLabel *value : m_values)
        shown.append(value->text());
    return shown;
}

void FinancingQrDialog::copyLink()
{
    // The same fully encoded form that the QR code carries, so a pasted link and a scanned one
    // lead to the same page.
    QApplication::clipboard()->setText(m_deepLinkUrl.toString(QUrl::FullyEncoded));
    m_copy->setText(kCopiedLabel);
    m_copy->setIcon(korvanIcon(KorvanIcon::check, kSuccessGreen));
    m_copiedTimer->start(kCopiedFor);
}

} // namespace korvan
