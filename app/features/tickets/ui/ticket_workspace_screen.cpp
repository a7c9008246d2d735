/*
 * Shows the ticket being worked on and lets the technician pause or complete the work. The
 * constructor builds the fixed layout once, and render fills in the ticket's data then and again
 * whenever the session's holder reports a change. Both buttons start a coroutine that asks for
 * details in a dialog, locks the screen with startWaiting, awaits the session's call and ends in
 * finishWaiting, which shows the failure or calls the matching action. m_waiting ties these
 * together: while it is set, the back button and a second press have no effect.
 */
#include "features/tickets/ui/ticket_workspace_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/message_page.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/tickets/ui/ticket_icons.h"
#include "features/tickets/ui/work_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Deep enough for the white words on it to read.
const QColor kCompleteGreen(0x2E, 0x7D, 0x32);
// Under this width the device's codes go under its name and the bottom buttons one under the other.
constexpr int kStackedBelow = 600;

// The name goes into both the widget and the selector, and the two must match for the border to
// appear. A bare QFrame selector would also reach the labels inside, since QLabel derives from
// QFrame.
QFrame *framedBox(const QString &objectName, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    box->setStyleSheet(
        u"QFrame#%1 { border: 1px solid palette(mid); border-radius: 10px; background: palette(base); }"_s.arg(
            objectName));
    return box;
}

// The caption's object name is what codeCaptions searches for, so the two have to change together.
// The code itself can be selected with the mouse for copying.
QWidget *codeBox(const QString &caption, const QString &code, QWidget *parent)
{
    auto *box = framedBox(u"unlockCodeBox"_s, parent);
    auto *column = new QVBoxLayout(box);
    auto *title = new PlainLabel(caption, box);
    title->setObjectName(u"unlockCodeCaption"_s);
    title->setStyleSheet(u"font-size: 10px; color: gray; border: none; background: transparent;"_s);
    auto *value = new PlainLabel(code, box);
    value->setStyleSheet(
        u"font-size: 22px; font-weight: bold; letter-spacing: 3px; border: none; background: transparent;"_s);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(title);
    column->addWidget(value);
    return box;
}

} // namespace

TicketWorkspaceScreen::TicketWorkspaceScreen(TicketWorkSession session, Actions actions, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_actions(std::move(actions))
{
    setObjectName(u"ticketWorkspaceScreen"_s);
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Going back uses the same callback as a successful pause but does not call m_session.pause,
    // so no status or reason is sent. It is ignored while a request is running.
    auto *bar = new PageAppBar(
        u"Banco di Lavoro"_s,
        [this] {
            if (m_actions.paused && !m_waiting)
                m_actions.paused();
        },
        this);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(16);

    auto *device = framedBox(u"deviceCard"_s, content);
    // Starts as a row, but resizeEvent may turn it into a column, which is why it is kept in
    // m_rows.
    auto *deviceRow = new QBoxLayout(QBoxLayout::LeftToRight, device);
    auto *deviceTexts = new QVBoxLayout;
    auto *heading = new PlainLabel(u"DISPOSITIVO IN LAVORAZIONE"_s, device);
    heading->setStyleSheet(u"font-size: 11px; font-weight: bold; letter-spacing: 2px; color: %1; border: none;"
                           u" background: transparent;"_s.arg(theme.theme().scheme.primary.name()));
    heading->setWordWrap(true);
    m_model = new PlainLabel(device);
    m_model->setObjectName(u"workspaceModelName"_s);
    m_model->setWordWrap(true);
    m_model->setStyleSheet(u"font-size: 26px; font-weight: 800; border: none; background: transparent;"_s);
    deviceTexts->addWidget(heading);
    deviceTexts->addWidget(m_model);
    deviceRow->addLayout(deviceTexts, 1);
    // This container lives as long as the card; render replaces just the boxes inside its layout.
    m_codes = new QWidget(device);
    auto *codesRow = new QBoxLayout(QBoxLayout::LeftToRight, m_codes);
    codesRow->setContentsMargins(0, 0, 0, 0);
    deviceRow->addWidget(m_codes);
    column->addWidget(device);

    auto *defectTitle = new QHBoxLayout;
    auto *warning = new PlainLabel(content);
    warning->setPixmap(korvanIconPixmap(KorvanIcon::warning, 22, QColor(0xFF, 0x98, 0x00)));
    defectTitle->addWidget(warning);
    auto *defectCaption = new PlainLabel(u"Difetto Segnalato"_s, content);
    defectCaption->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    defectCaption->setWordWrap(true);
    defectTitle->addWidget(defectCaption, 1);
    column->addLayout(defectTitle);
    auto *defect = framedBox(u"defectBox"_s, content);
    auto *defectColumn = new QVBoxLayout(defect);
    m_request = new PlainLabel(defect);
    m_request->setObjectName(u"workspaceRequest"_s);
    m_request->setWordWrap(true);
    m_request->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_request->setStyleSheet(u"border: none; background: transparent;"_s);
    defectColumn->addWidget(m_request);
    column->addWidget(defect);

    auto *partsTitle = new QHBoxLayout;
    auto *partsCaption = new PlainLabel(u"Ricambi e Manodopera"_s, content);
    partsCaption->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    partsCaption->setWordWrap(true);
    partsTitle->addWidget(partsCaption, 1);
    // Parts and labour are not recorded yet: the button keeps its place and does nothing.
    auto *addLine =
        new QPushButton(korvanIcon(KorvanIcon::add, theme.theme().scheme.primary), u"Aggiungi Voce"_s, content);
    addLine->setObjectName(u"addPartButton"_s);
    addLine->setFlat(true);
    partsTitle->addWidget(addLine);
    column->addLayout(partsTitle);
    auto *parts = framedBox(u"partsBox"_s, content);
    auto *partsColumn = new QVBoxLayout(parts);
    auto *none =
        new PlainLabel(u"Nessun ricambio o costo inserito.\nClicca su \"Aggiungi Voce\" per iniziare."_s, parts);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    none->setStyleSheet(u"color: gray; border: none; background: transparent; padding: 16px;"_s);
    partsColumn->addWidget(none);
    column->addWidget(parts);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *bottom = new QWidget(this);
    auto *buttons = new QBoxLayout(QBoxLayout::LeftToRight, bottom);
    buttons->setContentsMargins(20, 10, 20, 16);
    m_pause = new QPushButton(ticketIcon(TicketIcon::pause, palette().color(QPalette::ButtonText)), u"Metti in Pausa"_s,
                              bottom);
    m_pause->setObjectName(u"pauseWorkButton"_s);
    m_pause->setMinimumHeight(48);
    m_complete = new QPushButton(korvanIcon(KorvanIcon::check, Qt::white), u"COMPLETA RIPARAZIONE"_s, bottom);
    m_complete->setObjectName(u"completeWorkButton"_s);
    m_complete->setMinimumHeight(48);
    m_complete->setStyleSheet(
        u"QPushButton { background: %1; color: white; font-weight: bold; letter-spacing: 1px;"
        u" border: none; border-radius: 8px; } QPushButton:disabled { background: #9E9E9E; }"_s.arg(
            kCompleteGreen.name()));
    // The stretch factors 1 and 2 give the completion button about twice the width of the pause
    // button when they stand side by side.
    buttons->addWidget(m_pause, 1);
    buttons->addWidget(m_complete, 2);
    outer->addWidget(bottom);
    // The layouts that resizeEvent turns; their widgets own them, and this list just refers to
    // them.
    m_rows = {deviceRow, codesRow, buttons};
    // A click handler cannot await, so the coroutine is handed to launch.
    connect(m_pause, &QPushButton::clicked, this, [this] { launch(pauseWork()); });
    connect(m_complete, &QPushButton::clicked, this, [this] { launch(completeWork()); });

    // Passing this as the receiver drops the connection when the screen is destroyed, even if the
    // holder lives on.
    if (m_session.holder)
        connect(m_session.holder.get(), &StateHolder::changed, this, &TicketWorkspaceScreen::render);
    // The holder's signal reports later changes, so the first fill has to be asked for here.
    render();
}

// Works from one copy of the ticket, fetched anew on each call, so the texts and codes belong to
// the same moment. Without a ticket function it falls back to TicketModel::empty.
void TicketWorkspaceScreen::render()
{
    const TicketModel ticket = m_session.ticket ? m_session.ticket() : TicketModel::empty;
    // The fallback covers an absent name; a name that is present but empty is shown as it is.
    m_model->setText(ticket.targetModelName.value_or(u"Modello Sconosciuto"_s));
    m_request->setText(ticket.request);
    QLayout *row = m_codes->layout();
    // takeAt hands over the layout item without deleting it or its widget, so both are deleted
    // here. The index stays 0 because the remaining items move down after each removal. Without
    // this loop, old codes would pile up beside the new ones.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::array<std::pair<QString, std::optional<QString>>, 2> codes{
        {{u"PIN / SBLOCCO Target device"_s, ticket.targetPassword},
         {u"PIN / SBLOCCO Source device"_s, ticket.sourcePassword}}};
    // A code that is absent or empty gets no box, so a ticket with just a target code shows one
    // box and a ticket with neither leaves the row empty.
    for (const auto &[caption, code] : codes)
        if (code && !code->isEmpty())
            row->addWidget(codeBox(caption, *code, m_codes));
}

// The screen's own width decides: at 599 the rows are stacked, at 600 they run left to right.
void TicketWorkspaceScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const auto direction = width() < kStackedBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    for (QBoxLayout *row : m_rows)
        row->setDirection(direction);
}

// Reads the captions back from the widgets rather than from the ticket, so the list tells which
// code boxes are on show. findChildren searches recursively, which is needed because the labels
// sit inside the boxes.
QStringList TicketWorkspaceScreen::codeCaptions() const
{
    QStringList captions;
    for (const QLabel *label : m_codes->findChildren<QLabel *>(u"unlockCodeCaption"_s))
        captions.append(label->text());
    return captions;
}

// Called after the dialog is answered and before the request is awaited. The flag is what the
// coroutines and the back button check; disabling the buttons shows the same state to the user.
// finishWaiting must follow, or the screen stays locked.
void TicketWorkspaceScreen::startWaiting()
{
    m_waiting = true;
    m_pause->setEnabled(false);
    m_complete->setEnabled(false);
}

// Unlocks before anything else, so that after a failure the user can try again. A failure
// suppresses done and leaves the screen in place; done runs last, so no member is touched after a
// callback that may remove the screen.
void TicketWorkspaceScreen::finishWaiting(const std::optional<QString> &failure, const std::function<void()> &done)
{
    m_waiting = false;
    m_pause->setEnabled(true);
    m_complete->setEnabled(true);
    if (failure)
        SnackBar::show(this, *failure, kSnackRed);
    else if (done)
        done();
}

// Cancelling the dialog ends the coroutine before startWaiting, so nothing is locked or sent. The
// chosen status and reason go to the session, and an empty result from it means success.
QCoro::Task<> TicketWorkspaceScreen::pauseWork()
{
    if (m_waiting)
        co_return;
    // The screen can be destroyed while the dialog is open or the request is pending. QPointer
    // then turns null, whereas this would dangle, so it is tested after both before any member is
    // used.
    const QPointer<TicketWorkspaceScreen> self = this;
    const std::optional<PauseAnswer> answer = showPauseTicketDialog(this);
    if (!answer || !self)
        co_return;
    startWaiting();
    const std::optional<QString> failure = co_await m_session.pause(answer->status, answer->reason);
    if (self)
        finishWaiting(failure, m_actions.paused);
}

// Follows the same steps as pauseWork, with the result and final price as the answer and
// m_actions.completed as the way out.
QCoro::Task<> TicketWorkspaceScreen::completeWork()
{
    if (m_waiting)
        co_return;
    const QPointer<TicketWorkspaceScreen> self = this;
    // The price is read from the session at the moment of the press, so the dialog receives the
    // ticket's current value and not the one last rendered.
    const std::optional<CompletionAnswer> answer = showCompletionTicketDialog(this, m_session.ticket().customerPrice);
    if (!answer || !self)
        co_return;
    startWaiting();
    const std::optional<QString> failure = co_await m_session.complete(answer->result, answer->finalPrice);
    // Testing self first matters because finishWaiting and m_actions both belong to the screen.
    if (self)
        finishWaiting(failure, m_actions.completed);
}

// Stands in for the workspace when there is no session to show: it needs no ticket, and backToList
// becomes the bar's action. The page belongs to parent, or to the caller if parent is null.
QWidget *expiredWorkSessionPage(std::function<void()> backToList, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageAppBar(u"Banco di Lavoro"_s, std::move(backToList), page));
    auto *body = new QWidget(page);
    QVBoxLayout *column = startMessagePage(*body, u"expiredWorkSession"_s,
                                           u"Sessione di lavoro scaduta. Torna alla lista e riapri il ticket."_s);
    column->addStretch(1);
    outer->addWidget(body, 1);
    return page;
}

} // namespace korvan
