/*
 * Wraps a page and lays a dimming layer with the update card over it whenever the cubit's state
 * asks for one. Control runs in a circle: a click on the card calls the cubit, the cubit announces
 * a change, and render() rebuilds the view from the new state, so the click handlers never touch
 * the card. Lifecycle changes are passed on to the cubit too. The realtime check runs from the
 * constructor to the destructor.
 */
#include "core/update/global_update_checker.h"

#include "core/blocs/launch.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/update/update_card.h"
#include "core/update/update_cubit.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QStackedLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Black at 85 %: the page stays faintly visible behind the card.
class DimmingLayer final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 217)); }
};

// The card takes markup, so the version strings are escaped before they are inserted.
QString overlayMessage(const UpdateInfo &verdict)
{
    if (verdict.type == UpdateType::mandatory) {
        return u"La versione attuale non è più supportata (minima richiesta: %1). È necessario aggiornare "
               "all'ultima versione (%2) per continuare a lavorare."_s.arg(verdict.minVersion.toHtmlEscaped(),
                                                                           verdict.latestVersion.toHtmlEscaped());
    }
    return u"È disponibile la nuova versione %1. Puoi aggiornare subito oppure rimandare."_s.arg(
        verdict.latestVersion.toHtmlEscaped());
}

} // namespace

GlobalUpdateChecker::GlobalUpdateChecker(QWidget *child, std::shared_ptr<UpdateCubit> cubit,
                                         std::shared_ptr<AppLifecycle> lifecycle, QWidget *parent)
    : QWidget(parent), m_child(child), m_cubit(std::move(cubit)), m_lifecycle(std::move(lifecycle))
{
    setObjectName(u"globalUpdateChecker"_s);
    m_stack = new QStackedLayout(this);
    // With StackAll the page stays visible beneath the layer; the default mode would show one
    // widget at a time.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->addWidget(child);

    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    if (m_lifecycle) {
        connect(m_lifecycle.get(), &AppLifecycle::stateChanged, this,
                [holder = m_cubit](AppLifecycleState state) { holder->lifecycleChanged(state); });
    }
    // The cubit may already hold a verdict from before the connection was made, and no signal
    // would announce that one.
    render();
    m_cubit->startRealtimeCheck();
}

GlobalUpdateChecker::~GlobalUpdateChecker()
{
    m_cubit->stopRealtimeCheck();
}

bool GlobalUpdateChecker::isLayerShown() const
{
    // isVisibleTo asks whether the layer would show if this widget did, so the answer also holds
    // while the window itself is hidden. Before the first announcement there is no layer and the
    // result is false.
    return m_layer && m_layer->isVisibleTo(this);
}

// Called by render() once at most, as m_layer is set from then on. It builds the widgets and their
// connections; the texts and buttons are filled in by the show() call that follows.
void GlobalUpdateChecker::makeLayer()
{
    m_layer = new DimmingLayer(this);
    m_layer->setObjectName(u"updateLayer"_s);
    auto *centre = new QVBoxLayout(m_layer);
    auto *frame = new QWidget(m_layer);
    frame->setObjectName(u"updateCardFrame"_s);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setMaximumWidth(440);
    // The id selector limits the background and the rounded corners to the frame; a bare rule
    // would pass to the card's own widgets.
    frame->setStyleSheet(u"#updateCardFrame { background: palette(window); border-radius: 16px; }"_s);
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(24);
    frame->setGraphicsEffect(shadow);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 24, 24, 24);
    m_card = new UpdateCard(UpdateCard::Buttons::stacked, frame);
    inner->addWidget(m_card);
    // Stretches rather than an alignment: an aligned widget gets only its size hint, and the wrapped texts
    // would not get the height their width needs.
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // The side stretches have factor 0, so the frame takes the width first, up to its 440 maximum,
    // and they share the rest: in a row 1000 wide, 280 on each side.
    row->addWidget(frame, 100);
    row->addStretch();
    centre->addStretch();
    centre->addLayout(row);
    centre->addStretch();
    m_stack->addWidget(m_layer);

    const std::shared_ptr<UpdateCubit> holder = m_cubit;
    connect(m_card, &UpdateCard::installClicked, this, [holder] { launch(holder->install()); });
    connect(m_card, &UpdateCard::postponeClicked, this, [holder] { holder->postpone(); });
    connect(m_card, &UpdateCard::browserClicked, this, [holder] {
        // The verdict is optional and is read at the time of the click, so it is tested before its
        // link is used.
        if (holder->state().verdict)
            QDesktopServices::openUrl(QUrl(holder->state().verdict->downloadUrl));
    });
}

void GlobalUpdateChecker::render()
{
    const UpdateState &state = m_cubit->state();
    const bool shown = state.isShown();
    // Nothing under a shown layer can be used, keyboard included.
    m_child->setEnabled(!shown);
    if (!shown) {
        if (m_layer)
            m_layer->hide();
        return;
    }
    // Made the first time a version is announced: most runs never show it.
    if (!m_layer)
        makeLayer();
    m_layer->show();
    // The wrapped page remains the stack's current widget, so the layer has to be raised to lie
    // above it.
    m_layer->raise();
    // The verdict is read without a test here and below: isShown() must be true only while there
    // is one.
    const bool optional = state.verdict->type == UpdateType::optional;
    m_card->show({.mandatory = !optional,
                  .markup = overlayMessage(*state.verdict),
                  .error = state.shownError(),
                  .installing = state.installing,
                  .progress = state.progress,
                  .status = state.statusText,
                  .canInstall = state.canInstall(),
                  .canPostpone = optional,
                  .canClose = optional,
                  .offersBrowser = state.shownError().has_value()});
}

} // namespace korvan
