/*
 * Shows the three forms side by side on a strip that slides behind a viewport, following the
 * cubit's step. Each state change first locks or unlocks the forms, then shows an error or the
 * final greeting, and at last slides to the page of the new step. m_page is the page the strip
 * rests on or is heading for, while currentPage() is read from where the strip actually is.
 * Resizing the viewport lays the pages out again from m_page, so that member must be up to date
 * before a slide starts.
 */
#include "features/onboarding/ui/onboarding_screen.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/onboarding/blocs/onboarding_cubit.h"
#include "features/onboarding/ui/onboarding_forms.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A form taller than the window scrolls rather than squeezing its fields; it lies on the screen's own
// background.
QWidget *scrollingPage(QWidget *form, QWidget *strip)
{
    auto *page = new QScrollArea(strip);
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the form, which is why the forms are created without a
    // parent.
    page->setWidget(form);
    page->viewport()->setAutoFillBackground(false);
    // This must come after setWidget, which turns the form's background filling on.
    form->setAutoFillBackground(false);
    return page;
}

} // namespace

// The shown state and page start from the cubit's current state, so onboarding resumed at the
// store step opens on page 1 without a slide. m_cubit is declared before both and is therefore
// ready when they read it.
OnboardingScreen::OnboardingScreen(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_shown(m_cubit->state()),
      m_page(onboardingPageOf(m_cubit->state().step))
{
    setObjectName(u"onboardingScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    buildLayout();
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { onStateChanged(); });
}

void OnboardingScreen::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    bar->addStretch();
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *signOut = new QToolButton(this);
    signOut->setObjectName(u"onboardingSignOut"_s);
    signOut->setIcon(korvanIcon(KorvanIcon::logout, theme.theme().scheme.onPrimary));
    signOut->setIconSize(QSize(22, 22));
    signOut->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 20px; padding: 9px; }"_s.arg(theme.primary().name()));
    signOut->setToolTip(u"Esci"_s);
    // The handler keeps its own shared pointer, so the session exists for as long as the button
    // can be clicked.
    const std::shared_ptr<SessionCubit> session = m_cubit->session();
    connect(signOut, &QToolButton::clicked, this, [session] { launch(session->signOut()); });
    bar->addWidget(signOut);
    column->addLayout(bar);

    m_viewport = new QWidget(this);
    m_viewport->installEventFilter(this);
    m_strip = new QWidget(m_viewport);
    m_pages[0] = scrollingPage(new CompanyOnboardingForm(m_cubit), m_strip);
    m_pages[1] = scrollingPage(new StoreOnboardingForm(m_cubit), m_strip);
    m_pages[2] = scrollingPage(new StaffOnboardingForm(m_cubit), m_strip);
    column->addWidget(m_viewport, 1);

    m_animation = new QPropertyAnimation(m_strip, "pos", this);
    m_animation->setDuration(600);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);

    // Over the forms only: signing out ends onboarding at any moment, a save on its way included.
    m_loadingLayer = new QWidget(m_viewport);
    m_loadingLayer->setObjectName(u"onboardingLoadingLayer"_s);
    m_loadingLayer->setAttribute(Qt::WA_StyledBackground);
    m_loadingLayer->setStyleSheet(u"#onboardingLoadingLayer { background: rgba(0, 0, 0, 102); }"_s);
    auto *centre = new QVBoxLayout(m_loadingLayer);
    centre->addWidget(new ProgressSpinner(40, Qt::white, m_loadingLayer), 0, Qt::AlignCenter);
    // Hidden explicitly, because isLoadingLayerShown() goes by this flag.
    m_loadingLayer->hide();
}

// Page i starts at i times the viewport's width, and the strip moves left by m_page widths. At a
// width of 800 the strip is 2400 wide and page 2 shows when its x is -1600.
void OnboardingScreen::layoutPages()
{
    const QSize size = m_viewport->size();
    m_strip->resize(size.width() * 3, size.height());
    for (int i = 0; i < 3; ++i)
        m_pages[i]->setGeometry(i * size.width(), 0, size.width(), size.height());
    m_loadingLayer->setGeometry(m_viewport->rect());
    // A slide under way ends on the page at its new width.
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->setEndValue(QPoint(-m_page * size.width(), 0));
    else
        m_strip->move(-m_page * size.width(), 0);
}

bool OnboardingScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The pages follow the viewport, whose size the layout settles after the screen's.
    if (watched == m_viewport && event->type() == QEvent::Resize)
        layoutPages();
    return QWidget::eventFilter(watched, event);
}

// During a slide this is the page nearest to the viewport: with a width of 800 and the strip at x
// -500, 0.625 rounds to page 1. The lower bound of 1 avoids dividing by zero before the viewport
// has a size.
int OnboardingScreen::currentPage() const
{
    const int width = std::max(1, m_viewport->width());
    return int(std::lround(-double(m_strip->x()) / width));
}

bool OnboardingScreen::isLoadingLayerShown() const
{
    // isHidden() tells the layer's own flag; isVisible() would also be false whenever the screen
    // itself is not shown.
    return !m_loadingLayer->isHidden();
}

void OnboardingScreen::showSaving(bool saving)
{
    // Further states with the same loading flag change nothing, so the remembered field is not
    // overwritten during a save.
    if (saving == isLoadingLayerShown())
        return;
    // The layer stops the pointer only: Enter in a field would send its form a second time.
    if (saving)
        m_focusBeforeSave = QApplication::focusWidget();
    // Disabling the viewport takes the focus from the field, so the focus is noted before this
    // line. On the way back the viewport is enabled first, as a disabled field cannot take the
    // focus.
    m_viewport->setEnabled(!saving);
    m_loadingLayer->setVisible(saving);
    if (saving) {
        m_loadingLayer->raise();
        return;
    }
    // After a save that moved on, the field belongs to a page that slid away.
    const int shownPage = onboardingPageOf(m_cubit->state().step);
    if (m_focusBeforeSave && shownPage == m_page && m_pages[m_page]->isAncestorOf(m_focusBeforeSave))
        m_focusBeforeSave->setFocus();
    m_focusBeforeSave.clear();
}

void OnboardingScreen::onStateChanged()
{
    const OnboardingState &state = m_cubit->state();
    // Runs before m_page is updated: showSaving compares the new step's page with the old m_page
    // to tell whether the save moved on.
    showSaving(state.isLoading);
    // A state that repeats the step and the error, such as one that changes only the loading flag,
    // shows no second message and starts no slide.
    const bool relevant = state.step != m_shown.step || state.error != m_shown.error;
    m_shown = state;
    if (!relevant)
        return;
    if (state.error)
        SnackBar::show(this, *state.error, kSnackRed);
    // The completed step maps to page 0, so without this return the pager would slide back to the
    // company form.
    if (state.step == OnboardingStep::completed) {
        SnackBar::show(this, u"Configurazione completata! Benvenuto a bordo 🚀"_s, kSnackGreen);
        return;
    }
    const int page = onboardingPageOf(state.step);
    // Both must match: in the middle of a slide the nearest page can already be the wanted one
    // while the strip is still heading for another.
    if (currentPage() == page && m_page == page)
        return;
    m_page = page;
    m_animation->stop();
    // Starting from the present position lets a slide that interrupts another continue without a
    // jump.
    m_animation->setStartValue(m_strip->pos());
    m_animation->setEndValue(QPoint(-page * m_viewport->width(), 0));
    m_animation->start();
}

} // namespace korvan
