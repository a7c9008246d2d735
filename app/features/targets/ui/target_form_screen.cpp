/*
 * Edits a monthly target, its store quotas and its members' quotas, with a TargetFormCubit as the
 * holder of the values. Widgets send the user's changes to the cubit, and the changed signal
 * brings them back through render, which writes the state into the widgets. m_shown keeps the
 * state last drawn: edits to the store metrics start from it, and showMessages compares it with
 * the new state to notice a save that has just succeeded or failed. The month and distribution
 * dialogs are called through function members set in the constructor.
 */
#include "features/targets/ui/target_form_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/italian_format.h"
#include "core/widgets/beside_or_under.h"
#include "core/widgets/centred_column.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/whole_tabs.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/targets/blocs/target_form_cubit.h"
#include "features/targets/ui/centred_notice.h"
#include "features/targets/ui/quota_distribution_dialog.h"
#include "features/targets/ui/quota_input.h"
#include "features/targets/ui/quota_rows.h"
#include "features/targets/ui/staff_quota_card.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first pair are positions in m_pages, the second pair in m_staffPages. The pages have to be
// inserted in that order for the numbers to hold.
constexpr int kBusyPage = 0;
constexpr int kFormPage = 1;
constexpr int kNoStaffPage = 0;
constexpr int kStaffListPage = 1;
// The glyph of 18 sits centred in the box of 28, leaving 5 of tint on each side. The box's side
// also sets how far the quota boxes are indented when they drop under the label.
constexpr int kQuotaIconSide = 28;
constexpr int kQuotaGlyphSide = 18;
// The room a category's icon and label need beside its quota boxes: the longest labels on two lines.
constexpr int kQuotaLabelLeast = 200;

// Returns the chosen day, which stands for its whole month, or nothing if the dialog is not
// confirmed. The calendar is a child of the dialog, so the date is read before the dialog leaves
// scope.
std::optional<QDate> askMonth(QWidget *parent, QDate initial)
{
    OwnedDialog<> dialog(parent);
    dialog->setObjectName(u"targetMonthPicker"_s);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"SELEZIONA IL MESE DEL TARGET"_s);
    QCalendarWidget *calendar = newDayCalendar(dialog.get(), QDate(2020, 1, 1), QDate(2035, 1, 1), initial);
    column->addWidget(calendar);
    const DialogButtons buttons = addDialogButtons(*dialog, *column, u"OK"_s);
    QObject::connect(buttons.action, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    if (!dialog.run())
        return std::nullopt;
    return calendar->selectedDate();
}

// An empty result means the dialog was left without confirming, which is different from confirmed
// weights that are all zero. The weights are copied out while the dialog still exists.
std::optional<QHash<QString, double>> askDistribution(QWidget *parent, const TargetFormState &state)
{
    OwnedDialog<QuotaDistributionDialog> dialog(state, parent);
    if (!dialog.run())
        return std::nullopt;
    return dialog->weights();
}

// A button whose look is the layout of labels it holds, sized by them: a plain button measures only its own
// text, which here is none, and would cut the labels short.
class LaidOutButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // The layout is installed after construction, so until then the button's own measure applies.
    [[nodiscard]] QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    // The least size has to follow the layout as well, or a tight row could still squeeze the
    // button below its labels.
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }
};

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// Made without text; render fills it with a total.
QLabel *chip(QWidget *parent)
{
    auto *label = new PlainLabel(parent);
    label->setStyleSheet(u"border: 1px solid palette(mid); border-radius: 8px; padding: 2px 8px; font-weight: bold;"_s);
    return label;
}

} // namespace

// m_shown is initialised from m_cubit, so m_cubit has to be declared before it in the class.
// Starting from the current state also means that the first render sees no change of status: a
// cubit already in success neither shows the message nor closes the form.
TargetFormScreen::TargetFormScreen(std::shared_ptr<TargetFormCubit> cubit, std::shared_ptr<StoreCubit> stores,
                                   std::function<void()> close, QWidget *parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_stores(std::move(stores)),
      m_close(std::move(close)),
      m_pickMonth(askMonth),
      m_askDistribution(askDistribution),
      m_shown(m_cubit->state())
{
    setObjectName(u"targetFormScreen"_s);
    m_pages = new QStackedLayout(this);
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, this));

    auto *form = new QWidget(this);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    m_bar = new PageAppBar(u"Nuovo Target Mensile"_s, m_close, form);
    m_save = new QPushButton(u"Salva"_s, m_bar);
    m_save->setObjectName(u"saveTargetButton"_s);
    m_save->setIcon(korvanIcon(KorvanIcon::save, KorvanThemeContext::of(this).theme().scheme.onPrimary));
    m_save->setDefault(false);
    m_save->setStyleSheet(u"QPushButton { background: palette(highlight); color: palette(highlighted-text);"
                          " border-radius: 8px; padding: 6px 14px; font-weight: bold; }"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { launch(m_cubit->save()); });
    // The spinner and the save button sit side by side in the bar; render shows one and hides the
    // other.
    m_saving = centredProgressSpinner(20, m_bar);
    m_saving->setObjectName(u"targetSaving"_s);
    m_saving->setFixedWidth(60);
    m_bar->addAction(m_saving);
    m_bar->addAction(m_save);
    formColumn->addWidget(m_bar);
    m_tabs = new QTabWidget(form);
    m_tabs->setObjectName(u"targetFormTabs"_s);
    keepTabsWhole(*m_tabs);
    // The store tab has to be added first: the icons below and the staff count in render address
    // the tabs as 0 and 1. The zero in the second title lasts only until render puts in the real
    // count.
    m_tabs->addTab(buildStoreTab(), u"Obiettivi Negozio"_s);
    m_tabs->addTab(buildStaffTab(), u"Quote Addetti (0)"_s);
    const auto paintTabGlyphs = [tabs = m_tabs] {
        const QColor ink = KorvanThemeContext::of(tabs).secondaryText();
        tabs->setTabIcon(0, korvanIcon(KorvanIcon::store, ink));
        tabs->setTabIcon(1, korvanIcon(KorvanIcon::people, ink));
    };
    followKorvanTheme(*m_tabs, paintTabGlyphs);
    paintTabGlyphs();
    formColumn->addWidget(m_tabs, 1);
    m_pages->insertWidget(kFormPage, form);

    // The state has a single way into the widgets: any change of the cubit, whether from this form
    // or from a load, ends in render.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    // The store list is optional. Without it the form still works and render hides the selector.
    if (m_stores)
        connect(m_stores.get(), &StateHolder::changed, this, [this] { render(); });
    // Draws the state already held, as the signals report only later changes. It has to come last,
    // because render touches widgets of both tabs.
    render();
}

// Lays out the period card, the totals and the quota rows, and wires their edits. Values are not
// set here; they arrive with the first render.
QWidget *TargetFormScreen::buildStoreTab()
{
    auto *tab = new QWidget(this);
    QWidget *column = centredScrollingColumn(tab, 1000);
    auto *rows = new QVBoxLayout(column);
    rows->setSpacing(16);

    QFrame *period = card(column);
    auto *periodColumn = new QVBoxLayout(period);
    periodColumn->addWidget(new MarkupLabel(u"<b>Periodo & Punto Vendita</b>"_s, period));
    // The month control: a calendar icon, the caption over the month, and the drop-down arrow.
    m_month = new LaidOutButton(period);
    m_month->setObjectName(u"targetMonthButton"_s);
    auto *monthRow = new QHBoxLayout(m_month);
    monthRow->setContentsMargins(12, 6, 8, 6);
    auto *calendar = new PlainLabel(m_month);
    calendar->setObjectName(u"targetMonthIcon"_s);
    monthRow->addWidget(calendar);
    auto *monthTexts = new QVBoxLayout;
    monthTexts->setSpacing(0);
    auto *caption = new PlainLabel(u"Mese di competenza"_s, m_month);
    caption->setStyleSheet(u"font-size: 11px;"_s);
    monthTexts->addWidget(caption);
    m_monthLabel = new PlainLabel(m_month);
    m_monthLabel->setObjectName(u"targetMonthLabel"_s);
    m_monthLabel->setStyleSheet(u"font-weight: bold;"_s);
    monthTexts->addWidget(m_monthLabel);
    monthRow->addLayout(monthTexts, 1);
    auto *arrow = new PlainLabel(m_month);
    arrow->setObjectName(u"targetMonthArrow"_s);
    monthRow->addWidget(arrow);
    // The control is a filled button: its glyphs take the colour of its words, as its words do.
    const auto paintGlyphs = [calendar, arrow] {
        const QColor ink = buttonTextColour(KorvanThemeContext::of(calendar));
        setIconPixmap(*calendar, KorvanIcon::calendar, 20, ink);
        setIconPixmap(*arrow, KorvanIcon::arrowDropDown, 20, ink);
    };
    followKorvanTheme(*calendar, paintGlyphs);
    paintGlyphs();
    // The labels cover the button, so they let the mouse through and a click on them counts as a
    // click on the button. The month label gets the same below.
    for (QLabel *part : {calendar, caption, arrow})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_monthLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_month, &QPushButton::clicked, this, [this] { pickMonth(); });
    m_store = new QComboBox(period);
    m_store->setObjectName(u"targetStoreSelector"_s);
    m_store->setPlaceholderText(u"Seleziona Negozio"_s);
    m_store->setMinimumWidth(200);
    // The activated signal comes only from the user, so the index set by render does not return to
    // the cubit as a choice. It also fires when the entry already showing is picked, which matters
    // here: the first store may be displayed while the target has none, and picking it has to
    // register.
    connect(m_store, &QComboBox::activated, this, [this](int index) {
        const QString id = m_store->itemData(index).toString();
        // A store without an id is listed with an empty one, and choosing it changes nothing.
        if (!id.isEmpty())
            launch(m_cubit->setStore(id));
    });
    // Side by side, or the store under the month on a narrow card.
    periodColumn->addWidget(new BesideOrUnder(m_month, m_store, 0, 0, BesideOrUnder::Trail::stretched, period));
    periodColumn->addWidget(new PlainLabel(u"Note o Descrizione target (opzionale)"_s, period));
    m_description = new QLineEdit(period);
    m_description->setObjectName(u"targetDescription"_s);
    m_description->setPlaceholderText(u"Es. Focus su Calcio e Fibra per promozioni"_s);
    // Like the selector's signal, textEdited reports typing but not setText, so the text written
    // by render does not loop back.
    connect(m_description, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_cubit->setDescription(text); });
    periodColumn->addWidget(m_description);
    rows->addWidget(period);

    auto *titles = new QWidget(column);
    auto *titleLines = new QVBoxLayout(titles);
    titleLines->setContentsMargins(0, 0, 0, 0);
    for (const QString &markup :
         {u"<b>Metriche & Soglie Negozio</b>"_s, u"Definisci la Soglia 1 (base) e la Soglia 2 (sfidante)"_s}) {
        auto *label = new MarkupLabel(markup, titles);
        label->setWordWrap(true);
        titleLines->addWidget(label);
    }
    auto *totals = new QWidget(column);
    auto *totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    m_totalS1 = chip(totals);
    m_totalS1->setObjectName(u"storeTotalS1"_s);
    m_totalS2 = chip(totals);
    m_totalS2->setObjectName(u"storeTotalS2"_s);
    totalsRow->addWidget(m_totalS1);
    totalsRow->addWidget(m_totalS2);
    // The two totals at the header's end, or under its lines on a narrow page.
    rows->addWidget(new BesideOrUnder(titles, totals, kQuotaLabelLeast, 0, BesideOrUnder::Trail::natural, column));

    QFrame *quotas = card(column);
    auto *quotaRows = new QVBoxLayout(quotas);
    // One row for each entry of kQuotaRows, in table order. The row's index is also its place in
    // m_storeInputs, which render walks the same way.
    for (size_t i = 0; i < kQuotaRows.size(); ++i)
        quotaRows->addWidget(storeQuotaRow(i, quotas));
    rows->addWidget(quotas);
    rows->addStretch(1);
    return tab;
}

// A category's icon and label with its two quota boxes beside them, or under them on a narrow card.
QWidget *TargetFormScreen::storeQuotaRow(size_t index, QWidget *parent)
{
    const QuotaRow &row = kQuotaRows[index];
    auto *lead = new QWidget(parent);
    auto *category = new QHBoxLayout(lead);
    category->setContentsMargins(0, 0, 0, 0);
    auto *icon = new PlainLabel(lead);
    icon->setObjectName(u"storeQuotaIcon_%1"_s.arg(index));
    icon->setFixedSize(kQuotaIconSide, kQuotaIconSide);
    icon->setAlignment(Qt::AlignCenter);
    // The category's own hue on a faint tint of it, at the depth that reads on the theme in force.
    const auto paintIcon = [icon, glyph = row.glyph, accent = QColor::fromRgba(row.accent)] {
        // The tint is worked out again on each call, from the theme in force at that time, so the
        // icon follows a change of theme.
        icon->setStyleSheet(u"background: %1; border-radius: 6px;"_s.arg(
            styleSheetColour(KorvanThemeContext::of(icon).roles().tint(accent))));
        setIconPixmap(*icon, glyph, kQuotaGlyphSide, readableHue(accent, icon));
    };
    followKorvanTheme(*icon, paintIcon);
    paintIcon();
    auto *label = new PlainLabel(QString::fromUtf8(row.storeLabel), lead);
    label->setWordWrap(true);
    // A subtype is set in by 24 and keeps the normal weight, so it reads as belonging to the
    // bolder row above.
    if (row.isSubtype)
        label->setContentsMargins(24, 0, 0, 0);
    else
        label->setStyleSheet(u"font-weight: 600;"_s);
    category->addWidget(icon);
    category->addWidget(label, 1);

    auto *boxes = new QWidget(parent);
    auto *pair = new QHBoxLayout(boxes);
    pair->setContentsMargins(0, 0, 0, 0);
    // The two boxes share one piece of code. For index 2 and level 1 the field is the row's s2,
    // the box is named storeQuota_2_2 and it is kept in m_storeInputs[2][1]: names count levels
    // from 1, the array from 0.
    for (int level = 0; level < 2; ++level) {
        // A pointer to a member of TargetMetrics, so the callback can write to whichever quota its
        // box stands for without a case for each category.
        qint64 TargetMetrics::*field = level == 0 ? row.s1 : row.s2;
        auto *input = new QuotaInput(
            level == 0 ? u"S1 (Base)"_s : u"S2 (Sfida)"_s, false,
            [this, field](qint64 value) {
                // The cubit takes the whole set of metrics, so the edit copies the set last shown
                // and replaces one field. This relies on render keeping m_shown current; with an
                // old copy, an edit in one box would undo the edits made in others.
                TargetMetrics edited = m_shown.target.metrics;
                edited.*field = value;
                m_cubit->updateStoreMetrics(edited);
            },
            boxes);
        input->setObjectName(u"storeQuota_%1_%2"_s.arg(index).arg(level + 1));
        pair->addWidget(input);
        m_storeInputs[index][size_t(level)] = input;
    }
    // Every row turns at the same width, so the boxes stay in one column beside or under the labels.
    auto *quotaRow = new BesideOrUnder(lead, boxes, kQuotaLabelLeast, kQuotaIconSide + category->spacing(),
                                       BesideOrUnder::Trail::natural, parent);
    quotaRow->setObjectName(u"storeQuotaRow_%1"_s.arg(index));
    return quotaRow;
}

// Prepares a notice for a store without staff and a list for the others. The member cards are not
// made here, as they depend on the state; renderStaff puts them into m_staffColumn.
QWidget *TargetFormScreen::buildStaffTab()
{
    auto *tab = new QWidget(this);
    m_staffPages = new QStackedLayout(tab);

    const CentredNotice empty = centredNotice(
        tab, NoticeGlyph{KorvanIcon::groupOff, QColor(0xFFBDBDBD)},
        new MarkupLabel(u"<b>Nessun addetto assegnato a questo negozio.</b><br>Assegna lo staff a questo negozio "
                        u"nell'anagrafica per configurare le quote individuali."_s,
                        tab),
        u"noStaffNotice"_s);
    m_staffPages->insertWidget(kNoStaffPage, empty.page);

    auto *list = new QWidget(tab);
    QWidget *column = centredScrollingColumn(list, 1000);
    m_staffColumn = new QVBoxLayout(column);
    m_staffColumn->setSpacing(12);
    QFrame *split = card(column);
    auto *splitRow = new QHBoxLayout(split);
    auto *splitText =
        new MarkupLabel(u"<b>Ripartizione Automatica Quote</b><br>Seleziona quali addetti hanno obiettivi e "
                        u"calcola la ripartizione con pesi e part-time."_s,
                        split);
    splitText->setWordWrap(true);
    auto *splitButton = new QPushButton(u"Ripartisci Quote"_s, split);
    splitButton->setObjectName(u"distributeQuotasButton"_s);
    setButtonTextIcon(*splitButton, KorvanIcon::tune);
    connect(splitButton, &QPushButton::clicked, this, [this] { distribute(); });
    splitRow->addWidget(splitText, 1);
    splitRow->addWidget(splitButton);
    m_staffColumn->addWidget(split);
    // This stretch has to stay the last item of the column: renderStaff finds the place for new
    // cards by counting back from the end.
    m_staffColumn->addStretch(1);
    m_staffPages->insertWidget(kStaffListPage, list);
    return tab;
}

// Writes the whole state into the widgets and then reports what changed. It runs after each edit,
// even while the user is typing, so the parts that typing or a rebuild could disturb are touched
// only when they differ.
void TargetFormScreen::render()
{
    // Copied before m_shown is overwritten, because showMessages needs both states to tell a new
    // result from one already reported.
    const TargetFormState previous = m_shown;
    m_shown = m_cubit->state();
    const TargetFormState &state = m_shown;
    // While loading, the form is hidden and its widgets keep their old values; a message in the
    // state is still shown.
    if (state.status == TargetFormStatus::loading) {
        m_pages->setCurrentIndex(kBusyPage);
        showMessages(previous, state);
        return;
    }
    m_pages->setCurrentIndex(kFormPage);
    m_bar->setTitle(state.isEditing ? u"Modifica Target Mensile"_s : u"Nuovo Target Mensile"_s);
    const bool saving = state.status == TargetFormStatus::saving;
    // Hiding the button while a save runs also keeps a second click from starting another one.
    m_save->setVisible(!saving);
    m_saving->setVisible(saving);
    m_tabs->setTabText(1, u"Quote Addetti (%1)"_s.arg(state.storeStaff.size()));
    m_monthLabel->setText(formatMonthYear(state.target.startDay.date()));

    const std::vector<StoreModel> stores = m_stores ? m_stores->state().stores : std::vector<StoreModel>();
    m_store->setVisible(!stores.empty());
    // Refills the selector only if its ids differ from the store list, in number or order. The
    // count is compared first, so the counter i, which moves along with the stores, stays within
    // the items.
    if (m_store->count() != int(stores.size()) ||
        std::any_of(stores.begin(), stores.end(), [this, i = 0](const StoreModel &store) mutable {
            return m_store->itemData(i++).toString() != store.id.value_or(QString());
        })) {
        m_store->clear();
        for (const StoreModel &store : stores)
            m_store->addItem(store.name, store.id.value_or(QString()));
    }
    // The first store is only shown: a target without store stays without one until a choice.
    const QString storeId = state.target.storeId.value_or(QString());
    // With no store in the target the first entry is displayed, or none if the list is empty. An
    // id that is not in the list makes findData return -1, and the placeholder shows.
    m_store->setCurrentIndex(storeId.isEmpty() ? (stores.empty() ? -1 : 0) : m_store->findData(storeId));

    const QString description = state.target.description.value_or(QString());
    // setText moves the cursor to the end, so writing an equal text back after each key would
    // throw the user out of the middle of a word.
    if (m_description->text() != description)
        m_description->setText(description);
    m_totalS1->setText(u"Tot. S1: %1"_s.arg(sumS1(state.target.metrics)));
    m_totalS2->setText(u"Tot. S2: %1"_s.arg(sumS2(state.target.metrics)));
    // Reads through the same member pointers that storeQuotaRow writes through, so a box shows the
    // field it edits.
    for (size_t i = 0; i < kQuotaRows.size(); ++i) {
        m_storeInputs[i][0]->setValue(state.target.metrics.*kQuotaRows[i].s1);
        m_storeInputs[i][1]->setValue(state.target.metrics.*kQuotaRows[i].s2);
    }
    renderStaff(state);
    showMessages(previous, state);
}

// Shows the notice or the cards. The cards are rebuilt only when the list of ids changes, in
// content or order. An edit inside a card comes back here through render with the same ids, so the
// card being typed in stays and just gets its values again.
void TargetFormScreen::renderStaff(const TargetFormState &state)
{
    if (state.storeStaff.empty()) {
        m_staffPages->setCurrentIndex(kNoStaffPage);
        return;
    }
    m_staffPages->setCurrentIndex(kStaffListPage);
    QStringList ids;
    for (const IndividualTargetModel &share : state.individualTargets)
        ids.append(share.staffId);
    if (ids != m_staffShown) {
        // Deletion waits for the event loop, because this can run inside a signal that started in
        // one of these cards.
        for (StaffQuotaCard *card : m_staffCards)
            card->deleteLater();
        m_staffCards.clear();
        for (const QString &staffId : ids) {
            // The callback keeps the member's id and not a position, so an edit reaches the right
            // member wherever the share stands in the list.
            auto *card = new StaffQuotaCard(
                [this, staffId](const TargetMetrics &metrics) { m_cubit->updateIndividualMetrics(staffId, metrics); },
                m_staffColumn->parentWidget());
            // Inserts before the closing stretch. With the split card and the stretch in the
            // column the count is 2 and the first card goes to 1; the next one finds a count of 3
            // and goes to 2, so the order of the ids is kept.
            m_staffColumn->insertWidget(m_staffColumn->count() - 1, card);
            m_staffCards.push_back(card);
        }
        m_staffShown = ids;
    }
    // The cards were made from the ids of individualTargets in order, so the same index stands for
    // the same member in both lists.
    for (size_t i = 0; i < m_staffCards.size(); ++i)
        m_staffCards[i]->display(state.individualTargets[i]);
}

// Reports the outcome of a save by comparing the state before and after a render, as render also
// runs for changes that have nothing to do with saving.
void TargetFormScreen::showMessages(const TargetFormState &previous, const TargetFormState &state)
{
    if (state.status == TargetFormStatus::success) {
        // A further render in the success state, for instance when the store list changes, must
        // neither repeat the message nor close the form a second time.
        if (previous.status == TargetFormStatus::success)
            return;
        // Shown on the window and not on this page, which is about to be closed. The closing call
        // is tied to this object, so it is dropped if the page is gone before its turn comes.
        SnackBar::show(window(), u"Obiettivo salvato con successo!"_s, kSnackGreen);
        // Left after this state has been handled: closing takes the page and its holder away.
        QMetaObject::invokeMethod(
            this, [this] { m_close(); }, Qt::QueuedConnection);
        return;
    }
    // A failure without a text of its own gets the general one, and only on the step into failure.
    // A text carried by the state is shown in any status but success, so an error while loading is
    // reported too.
    const bool justFailed = state.status == TargetFormStatus::failure && previous.status != TargetFormStatus::failure;
    if (state.errorMessage || justFailed)
        SnackBar::show(window(), state.errorMessage.value_or(u"Errore durante il salvataggio"_s), kSnackRed);
}

void TargetFormScreen::pickMonth()
{
    // The picker opens on the month of the target last shown and runs until the user answers.
    const std::optional<QDate> day = m_pickMonth(this, m_shown.target.startDay.date());
    if (!day)
        return;
    // Both ends are taken from the same day, so any day will do: picking 17 May sets the range for
    // May as a whole.
    m_cubit->setDateRange(firstMomentOfMonth(*day), lastSecondOfMonth(*day));
}

// Asks for the weights and hands them to the cubit, which does the split; the new quotas reach the
// cards through render. Leaving the dialog without confirming changes nothing.
void TargetFormScreen::distribute()
{
    const std::optional<QHash<QString, double>> weights = m_askDistribution(this, m_shown);
    if (!weights)
        return;
    m_cubit->distributeMetrics(*weights);
    // A weight of 0 leaves a member out of the count: weights of 1.0, 0.5 and 0 are reported as
    // two members.
    const auto taking = std::count_if(weights->begin(), weights->end(), [](double weight) { return weight > 0; });
    SnackBar::show(window(), u"Quote ripartite con successo tra %1 addetti!"_s.arg(taking), kSnackGreen);
}

} // namespace korvan
