/*
 * Shows a store's providers under a row of role chips, with a stack below that holds a spinner, a
 * message or the list. Data flows one way: a load changes the cubit's state, its change signal
 * calls render, and render picks the page and hands the rows to the model. The chosen role is kept
 * by the screen and applied in the model, so choosing a chip filters the rows already loaded
 * without asking the cubit again. The caller supplies the current store and the way to open the
 * form, and must call cameBack when that form closes for the list to be read again.
 */
#include "features/master_data/providers/ui/provider_list_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/ui/provider_role_chip.h"
#include "features/master_data/providers/ui/provider_row_delegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The values are indexes into m_body, so they must stay in the order in which buildLayout adds the
// spinner, the message and the list.
enum BodyPage { busyPage, messagePage, listPage };

// Chips are at least 32 pixels high; the other 28 leave room for the horizontal scroll bar, which
// takes its height from the same fixed area.
constexpr int kNarrowChipRowHeight = 60;

} // namespace

ProviderListScreen::ProviderListScreen(std::shared_ptr<ProviderListCubit> cubit, CurrentStoreId currentStoreId,
                                       OpenForm openForm, QWidget *parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_currentStoreId(std::move(currentStoreId)),
      m_openForm(std::move(openForm))
{
    setObjectName(u"providerListScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    buildLayout();
    // Connected before the load is launched, so that the state changes of the load are drawn. The
    // render that follows shows the state the cubit already has, which may come from before this
    // screen.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    render();
    // With no current store nothing is requested, and the page stays on what the cubit's state
    // gives.
    if (const std::optional<QString> store = m_currentStoreId())
        launch(m_cubit->loadProviders(*store));
}

void ProviderListScreen::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageAppBar(u"Gestione Fornitori"_s, {}, this));
    column->addWidget(buildRoleFilter());
    auto *divider = new QWidget(this);
    divider->setObjectName(u"providerFilterDivider"_s);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    // The theme is looked up inside the callback, so each call takes the colour of the theme then
    // in force.
    followKorvanTheme(*divider, [divider] {
        divider->setStyleSheet(
            u"background: %1;"_s.arg(KorvanThemeContext::of(divider).theme().divider.name(QColor::HexArgb)));
    });
    column->addWidget(divider);

    m_body = new QStackedWidget(this);
    auto *busy = new QWidget(m_body);
    auto *busyColumn = new QVBoxLayout(busy);
    busyColumn->addWidget(new ProgressSpinner(36, QColor::fromRgba(kKorvanPrimary), busy), 0, Qt::AlignCenter);
    m_body->addWidget(busy);
    m_message = new PlainLabel(m_body);
    m_message->setObjectName(u"providerListMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_body->addWidget(m_message);
    m_list = new QListView(m_body);
    m_list->setObjectName(u"providerList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // Rows differ in height with the number of chip lines, so the view must ask the delegate for
    // the size of each one.
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows take the list's width and are laid out again when it changes (chips beside or under the name).
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setItemDelegate(new ProviderRowDelegate(m_list));
    // One column carries the whole provider as its value; ProviderRowDelegate takes it back out to
    // measure and draw the row.
    m_rows = new RecordTableModel<ProviderModel>(
        {{u"Fornitore"_s, [](const ProviderModel &p) { return QVariant::fromValue(p); }}}, m_list);
    m_list->setModel(m_rows);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { open(m_rows->record(index.row())); });
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);

    m_newButton = new QPushButton(u"Nuovo Fornitore"_s, this);
    m_newButton->setObjectName(u"newProviderButton"_s);
    m_newButton->setIcon(korvanIcon(KorvanIcon::add, Qt::white));
    m_newButton->setMinimumSize(180, 48);
    m_newButton->setStyleSheet(u"QPushButton { background: %1; color: white; border-radius: 16px; padding: 0 20px;"
                               " font-weight: bold; }"_s.arg(QColor::fromRgba(kKorvanPrimary).name()));
    m_newButton->setCursor(Qt::PointingHandCursor);
    connect(m_newButton, &QPushButton::clicked, this, [this] { open(std::nullopt); });
    FloatingButtonPlacement::keepOnTop(m_newButton, this, FloatingButtonPlacement::kWideMargin);
    // Comes last because it sets the filter on m_rows and renders into m_body and m_message, which
    // must exist by then. It also checks the "Tutti" chip for the start.
    chooseRole(std::nullopt);
}

// Builds the chips once and both of their holders; placeChips then moves the same chips between
// the two, so their checked state and connections survive a change of width.
QWidget *ProviderListScreen::buildRoleFilter()
{
    auto *holder = new QWidget(this);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(12, 8, 12, 8);
    m_allChip = new ProviderRoleChip(u"Tutti"_s, QColor::fromRgba(kKorvanPrimary), holder);
    m_allChip->setObjectName(u"providerRoleFilterAll"_s);
    QFont bold = m_allChip->font();
    bold.setBold(true);
    m_allChip->setFont(bold);
    connect(m_allChip, &QPushButton::clicked, this, [this] { chooseRole(std::nullopt); });
    for (const ProviderRole role : allProviderRoles()) {
        auto *chip = new ProviderRoleChip(providerRoleLabel(role), providerRoleColor(role), holder);
        chip->setObjectName(u"providerRoleFilter_"_s + providerRoleName(role));
        // Pressing the chosen role again drops the filter: with role A chosen, A gives none and B
        // gives B.
        connect(chip, &QPushButton::clicked, this,
                [this, role] { chooseRole(m_role == role ? std::nullopt : std::optional(role)); });
        m_roleChips.emplace_back(role, chip);
    }
    // Wide, the chips wrap over as many lines as they need; narrow, they scroll sideways in one row.
    m_wrapChips = new QWidget(holder);
    new FlowLayout(m_wrapChips);
    m_scrollChips = new QScrollArea(holder);
    m_scrollChips->setObjectName(u"providerRoleScroll"_s);
    m_scrollChips->setFrameShape(QFrame::NoFrame);
    m_scrollChips->setFixedHeight(kNarrowChipRowHeight);
    m_scrollChips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollChips->setWidgetResizable(true);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it. Its layout is set before that call, as QScrollArea needs in order to show the content.
    m_scrollRow = new QWidget;
    auto *row = new QHBoxLayout(m_scrollRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_scrollChips->setWidget(m_scrollRow);
    column->addWidget(m_wrapChips);
    column->addWidget(m_scrollChips);
    // Starts narrow, as the width is not known yet; resizeEvent corrects it. m_chipsWide is still
    // empty here, so this first call is not taken for a repeat.
    placeChips(false);
    return holder;
}

// Moves all the chips into the wrapping or the scrolling holder and shows only that holder. A call
// that changes nothing returns at once, which matters because every resize comes through here.
void ProviderListScreen::placeChips(bool wide)
{
    if (m_chipsWide == wide)
        return;
    m_chipsWide = wide;
    QLayout *target = wide ? m_wrapChips->layout() : m_scrollRow->layout();
    QWidget *owner = wide ? m_wrapChips : m_scrollRow;
    const auto move = [&](QWidget *chip) {
        // A new parent takes the chip out of the old holder's layout and hides it, hence the
        // show() after it is added.
        chip->setParent(owner);
        target->addWidget(chip);
        chip->show();
    };
    move(m_allChip);
    for (const auto &[role, chip] : m_roleChips)
        move(chip);
    // The stretch after the last chip keeps the narrow row packed to the left. On the way back to
    // wide the chips have already left that row, so item 0 is the stretch; kept, it would stand
    // before the chips the next time they return.
    if (!wide)
        static_cast<QHBoxLayout *>(target)->addStretch(1);
    else if (auto *row = static_cast<QHBoxLayout *>(m_scrollRow->layout()); row->count() > 0)
        delete row->takeAt(0); // the stretch left behind
    m_wrapChips->setVisible(wide);
    m_scrollChips->setVisible(!wide);
}

// The one place where the role changes: it keeps m_role, the chips' checked states and the model's
// filter in step.
void ProviderListScreen::chooseRole(std::optional<ProviderRole> role)
{
    m_role = role;
    // A click has already toggled the chip by itself, so the states are set again from the role.
    // Pressing "Tutti" while it is on would otherwise leave it off with no role chosen.
    m_allChip->setChecked(!role);
    for (const auto &[chipRole, chip] : m_roleChips)
        chip->setChecked(role == chipRole);
    if (!role)
        m_rows->setFilter({});
    else
        m_rows->setFilter([role](const ProviderModel &p) { return p.roles.contains(*role); });
    // The filter can empty the list or fill it again, so the choice between message and list is
    // made anew.
    render();
}

// Maps the cubit's state to one page of m_body. While loading or after an error it returns before
// touching the model, which keeps its earlier rows.
void ProviderListScreen::render()
{
    const ProviderListState &state = m_cubit->state();
    if (state.status == ListStatus::loading) {
        m_body->setCurrentIndex(busyPage);
        return;
    }
    if (state.status == ListStatus::error) {
        m_message->setText(u"Errore: "_s + state.errorMessage.value_or(QString()));
        m_message->setStyleSheet(u"color: red;"_s);
        m_body->setCurrentIndex(messagePage);
        return;
    }
    m_rows->setRows(state.providers);
    // The count is the model's, after the filter, so a role that no provider has gives this
    // message even when the store has providers.
    if (m_rows->rowCount() == 0) {
        m_message->setText(u"Nessun fornitore trovato."_s);
        // Clears the red that an earlier error may have left on the shared label.
        m_message->setStyleSheet({});
        m_body->setCurrentIndex(messagePage);
        return;
    }
    m_body->setCurrentIndex(listPage);
}

void ProviderListScreen::open(std::optional<ProviderModel> provider)
{
    // A new provider reloads the store current when the button was pressed; a tapped one the store
    // current when the form closes.
    m_returnStoreId = provider ? std::nullopt : m_currentStoreId();
    m_openForm(std::move(provider));
}

void ProviderListScreen::cameBack()
{
    // If "Nuovo Fornitore" was pressed in store A and the session has since moved to B, A is read
    // again; after a tapped provider it is B.
    const std::optional<QString> store = m_returnStoreId ? m_returnStoreId : m_currentStoreId();
    // Used once: a kept value would tie later returns to an old store.
    m_returnStoreId.reset();
    if (store)
        launch(m_cubit->loadProviders(*store));
}

void ProviderListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Uses the threshold of the rows, so 800 pixels is still narrow and 801 is wide. The width is
    // that of the screen, not of the list.
    placeChips(event->size().width() > ProviderRowDelegate::kWideWidth);
}

} // namespace korvan
