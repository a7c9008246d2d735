#include "core/root/program_closer.h"

#include "core/blocs/session/session_cubit.h"
#include "core/lifecycle/asks_before_leaving.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSaving = u"Salvataggio in corso..."_s;
const QString kProgramStays = u"Un salvataggio non è arrivato: il programma resta aperto."_s;
const QString kSessionStays = u"Un salvataggio non è arrivato: la sessione resta aperta."_s;
// Longer than a page's bar: the user has to read why the window did not do what was asked.
constexpr std::chrono::seconds kStayingNoticeTime{8};

// Dims the window while it waits, and takes the clicks that would start more work on a closing program.
class SavingNotice final : public QWidget
{
public:
    explicit SavingNotice(QWidget *window) : QWidget(window)
    {
        setObjectName(u"programSavingNotice"_s);
        auto *centre = new QHBoxLayout(this);
        auto *card = new QWidget(this);
        card->setObjectName(u"programSavingCard"_s);
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(u"QWidget#programSavingCard { background: palette(window); border-radius: 8px; }"_s);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(24, 18, 24, 18);
        row->setSpacing(14);
        row->addWidget(new ProgressSpinner(24, card));
        auto *text = new PlainLabel(kSaving, card);
        text->setObjectName(u"programSavingText"_s);
        row->addWidget(text);
        centre->addWidget(card, 0, Qt::AlignCenter);
        setGeometry(window->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 140)); }
};

} // namespace

ProgramCloser::ProgramCloser(QWidget *root, std::shared_ptr<UnitsInFlight> units, std::shared_ptr<Clock> clock,
                             QObject *parent)
    : QObject(parent),
      m_root(root),
      m_units(std::move(units)),
      m_clock(std::move(clock)),
      m_patience(m_clock->createTimer([this] { askToCloseAnyway(); }))
{
    // Queued: the unit that ended is still handing its answer over when it says so.
    connect(
        m_units.get(), &UnitsInFlight::allEnded, this, [this] { unitsEnded(); }, Qt::QueuedConnection);
    connect(
        m_units.get(), &UnitsInFlight::unitFailed, this, [this] { unitsEnded(); }, Qt::QueuedConnection);
    // The root is placed in its window after it is made, and the window's own events come first.
    qApp->installEventFilter(this);
}

ProgramCloser::~ProgramCloser()
{
    delete m_notice.data();
}

void ProgramCloser::guardSignOutOf(SessionCubit &session)
{
    session.guardSignOut([closer = QPointer(this)](std::function<void()> signOut) {
        if (!closer) {
            signOut();
            return;
        }
        // A sign-out asked while the program closes or signs out already goes with that.
        if (closer->m_leaving != Leaving::no)
            return;
        closer->m_signOut = std::move(signOut);
        closer->leave(Leaving::signingOut);
    });
}

bool ProgramCloser::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_root || watched != m_root->window())
        return false;
    if (event->type() == QEvent::Resize && m_notice)
        m_notice->setGeometry(m_root->window()->rect());
    if (event->type() != QEvent::Close || m_lettingThrough)
        return false;
    // Refused for now; the close is made again once nothing is left to ask or to wait for. The questions wait
    // in loops of their own, not inside the window system's close.
    event->ignore();
    if (m_leaving == Leaving::no)
        leave(Leaving::closing);
    // Closed while the sign-out waits: the program signs out, then closes once that has reached the backend too.
    else if (m_leaving == Leaving::signingOut)
        m_closeAfterSigningOut = true;
    return true;
}

void ProgramCloser::leave(Leaving how)
{
    m_leaving = how;
    m_failuresBefore = m_units->failures();
    // A close or a sign-out tried again has its own answer: the last one's no longer applies.
    if (m_stayedNotice)
        m_stayedNotice->dismiss();
    QMetaObject::invokeMethod(
        this, [this] { beginClosing(); }, Qt::QueuedConnection);
}

void ProgramCloser::beginClosing()
{
    const QPointer<ProgramCloser> self = this;
    const bool mayClose = askPages();
    if (!self)
        return;
    if (!mayClose) {
        stay();
        return;
    }
    waitForUnits();
}

bool ProgramCloser::askPages()
{
    if (!m_root)
        return true;
    // A page may go while another is asked (a save of its own closed it): each is looked at only when its turn
    // comes.
    QList<QPointer<QWidget>> pages;
    for (QWidget *widget : m_root->window()->findChildren<QWidget *>())
        if (dynamic_cast<AsksBeforeLeaving *>(widget))
            pages.append(widget);
    const QPointer<ProgramCloser> self = this;
    for (const QPointer<QWidget> &page : pages) {
        if (!page)
            continue;
        const bool goOn = dynamic_cast<AsksBeforeLeaving *>(page.data())->askBeforeClosingProgram();
        if (!self || !goOn)
            return false;
    }
    return true;
}

void ProgramCloser::waitForUnits()
{
    // A save a page's answer started may have failed already.
    if (aUnitFailed()) {
        stayOverAFailedSave();
        return;
    }
    if (m_units->count() == 0) {
        leaveNow();
        return;
    }
    showNotice();
    m_patience->start(kPatience);
}

bool ProgramCloser::aUnitFailed() const
{
    return m_units->failures() > m_failuresBefore;
}

void ProgramCloser::unitsEnded()
{
    if (m_leaving == Leaving::no)
        return;
    if (aUnitFailed()) {
        // Whatever still runs goes on, and a second close waits for it as the first did.
        if (m_question)
            m_question->reject();
        stayOverAFailedSave();
        return;
    }
    if (m_units->count() > 0)
        return;
    // Asked whether to close all the same: there is nothing left to wait for, so the answer is given.
    if (m_question) {
        m_question->reject();
        return;
    }
    if (m_notice)
        askAgain();
}

// The close, or the sign-out, is given up: the pages are as they were, the one whose save failed telling so.
void ProgramCloser::stay()
{
    stopWaiting();
    m_signOut = {};
    m_closeAfterSigningOut = false;
}

// Said by the window itself: the page whose save failed may be gone, or may tell only of its record, saved over a
// write of it that was let fail.
void ProgramCloser::stayOverAFailedSave()
{
    const bool signingOut = m_leaving == Leaving::signingOut;
    stay();
    if (m_root)
        m_stayedNotice = SnackBar::showOnTop(m_root, signingOut ? kSessionStays : kProgramStays, kSnackRed,
                                             kStayingNoticeTime, m_clock);
}

// The units ended well; the pages are asked once more, as one may hold edits again that were typed while it saved.
void ProgramCloser::askAgain()
{
    m_patience->stop();
    delete m_notice.data();
    beginClosing();
}

void ProgramCloser::askToCloseAnyway()
{
    if (!m_root || m_units->count() == 0)
        return;
    const bool closing = m_leaving == Leaving::closing;
    OwnedDialog<ConfirmDialog> question(
        ConfirmOptions{.title = u"Salvataggio in corso"_s,
                       .text = u"Il salvataggio non è ancora terminato. Se %1 ora, quello che non è arrivato "
                               "potrebbe andare perso."_s.arg(closing ? u"chiudi"_s : u"esci"_s),
                       .confirmLabel = closing ? u"Chiudi comunque"_s : u"Esci comunque"_s,
                       .cancelLabel = u"Attendi"_s,
                       .destructive = true},
        m_root->window());
    question->setObjectName(u"closeAnywayQuestion"_s);
    m_question = question.get();
    const QPointer<ProgramCloser> self = this;
    const bool closeAnyway = question.run();
    // Also gone when a unit failed while the question was asked: the program stays.
    if (!self || m_leaving == Leaving::no)
        return;
    if (closeAnyway)
        leaveNow();
    else if (m_units->count() == 0)
        askAgain();
    else
        m_patience->start(kPatience);
}

void ProgramCloser::showNotice()
{
    if (!m_notice && m_root)
        m_notice = new SavingNotice(m_root->window());
}

void ProgramCloser::stopWaiting()
{
    m_patience->stop();
    delete m_notice.data();
    m_leaving = Leaving::no;
}

void ProgramCloser::leaveNow()
{
    const Leaving leaving = m_leaving;
    stopWaiting();
    if (leaving == Leaving::signingOut) {
        std::exchange(m_signOut, {})();
        if (std::exchange(m_closeAfterSigningOut, false))
            leave(Leaving::closing);
        return;
    }
    if (!m_root)
        return;
    // The host ends the program's root, and this closer with it, inside the window's close: nothing of it is touched
    // after, unless it is still there.
    const QPointer<ProgramCloser> self = this;
    m_lettingThrough = true;
    m_root->window()->close();
    if (self)
        m_lettingThrough = false;
}

} // namespace korvan
