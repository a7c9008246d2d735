/*
 * Shows one store as a card with its place, an active switch and two chips that open the sheets
 * for staff and providers. setStore() fills the card and may be called again for the same store.
 * Ticks in a sheet change working lists kept in the card, and nothing is stored until the sheet
 * asks to save; both lists then go to the cubit together. The switch saves by itself, and a click
 * or Enter on the card asks for the editor. Results come back asynchronously, so the handlers
 * allow for a sheet closed in the meantime.
 */
#include "features/master_data/store/ui/store_card.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/ui/store_links_dialog.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kIconSize = 32;

// The sheets know only ids and names; this strips providers and staff down to that one shape.
template<typename Linked>
std::vector<StoreLinkChoice> choicesOf(const std::vector<Linked> &records)
{
    std::vector<StoreLinkChoice> choices;
    for (const Linked &record : records)
        choices.push_back({record.id.value_or(QString()), record.name});
    return choices;
}

template<typename Linked>
QSet<QString> idsOf(const std::vector<Linked> &records)
{
    QSet<QString> ids;
    for (const Linked &record : records)
        ids.insert(record.id.value_or(QString()));
    return ids;
}

// Ticking adds the record once; unticking removes every entry with its id.
template<typename Linked>
void tick(std::vector<Linked> &working, const std::vector<Linked> &offered, const QString &id, bool ticked)
{
    // Removing first is what keeps a second tick from adding a duplicate. With A and B in the
    // list, ticking A gives B, A: the record moves to the end and is the offered copy.
    std::erase_if(working, [&](const Linked &record) { return record.id == id; });
    if (!ticked)
        return;
    const auto found =
        std::find_if(offered.begin(), offered.end(), [&](const Linked &record) { return record.id == id; });
    // An id that is not among the offered records adds nothing.
    if (found != offered.end())
        working.push_back(*found);
}

} // namespace

StoreCard::StoreCard(StoreCardSources sources, QWidget *parent) : QFrame(parent), m_sources(std::move(sources))
{
    setObjectName(u"storeCard"_s);
    setProperty(kKorvanRoleProperty, kRoleCard);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The widgets must exist before the theme is followed, since restyle() uses the icon, the
    // chips and the place label.
    buildLayout();
    followKorvanTheme(*this, [this] { restyle(); });
}

void StoreCard::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_icon = new PlainLabel(this);
    m_icon->setFixedSize(kIconSize, kIconSize);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    m_name = new ElidedLabel({}, this);
    m_name->setObjectName(u"storeName"_s);
    QFont bold = m_name->font();
    bold.setBold(true);
    // Scaled from the inherited size, so a 10 point font gives a name of 11.5 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_name->setFont(bold);
    m_place = new PlainLabel(this);
    m_place->setObjectName(u"storePlace"_s);
    m_place->setWordWrap(true);
    text->addWidget(m_name);
    text->addWidget(m_place);
    row->addLayout(text, 1);

    m_active = new QCheckBox(this);
    m_active->setObjectName(u"storeActiveSwitch"_s);
    m_active->setToolTip(u"Negozio attivo"_s);
    m_active->setAccessibleName(u"Negozio attivo"_s);
    row->addWidget(m_active, 0, Qt::AlignTop);
    column->addLayout(row);

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    m_staffChip = new QPushButton(this);
    m_staffChip->setObjectName(u"storeStaffChip"_s);
    m_providersChip = new QPushButton(this);
    m_providersChip->setObjectName(u"storeProvidersChip"_s);
    for (QPushButton *chip : {m_staffChip, m_providersChip}) {
        chip->setFlat(true);
        chip->setAutoDefault(false);
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);

    connect(m_staffChip, &QPushButton::clicked, this, &StoreCard::openStaffSheet);
    connect(m_providersChip, &QPushButton::clicked, this, &StoreCard::openProvidersSheet);
    // A click, not a programmatic change: the switch shows the stored flag whenever the store is set.
    connect(m_active, &QCheckBox::clicked, this, &StoreCard::saveActive);
}

void StoreCard::setStore(const StoreModel &store, int staffCount)
{
    // Compared before m_store is overwritten. The working lists are refilled only when the card
    // turns to another store; a refresh of the same one keeps ticks not yet saved. If provider P
    // is stored and Q was ticked, a reload of that store leaves P and Q in the list.
    if (store.id != m_store.id) {
        m_tempProviders = store.associatedProviders;
        m_tempStaff = store.associatedStaff;
    }
    m_store = store;
    m_name->setFullText(store.name);
    m_place->setText(u"%1 (%2) - %3"_s.arg(store.city, store.province, store.address));
    m_active->setChecked(store.isActive);
    // The caller supplies the staff count, whereas the provider count below comes from the store
    // itself.
    m_staffChip->setText(u"%1 Dipendenti"_s.arg(staffCount));
    m_providersChip->setText(u"%1 Providers"_s.arg(store.associatedProviders.size()));
    // The icon's colour depends on the active flag as well as on the theme, so a new store needs
    // this too.
    restyle();
}

// Runs on a change of theme and after each setStore(). Pixmaps, icons and the palette hold fixed
// colours and have to be made again.
void StoreCard::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    const QColor grey = theme.secondaryText();
    m_icon->setPixmap(korvanIconPixmap(KorvanIcon::store, kIconSize, m_store.isActive ? theme.accent() : grey));
    m_staffChip->setIcon(korvanIcon(KorvanIcon::people, theme.accent()));
    m_providersChip->setIcon(korvanIcon(KorvanIcon::handshake, theme.accent()));
    QPalette place = m_place->palette();
    place.setColor(QPalette::WindowText, grey);
    m_place->setPalette(place);
    // Asks for a repaint because the red border is drawn in paintEvent() and follows the active
    // flag.
    update();
}

// An inactive store is marked by a faint red border, drawn over the card's own background.
void StoreCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_store.isActive)
        return;
    const KorvanTheme &theme = KorvanThemeContext::of(this).theme();
    QColor faint = theme.scheme.error;
    faint.setAlphaF(0.45f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(faint, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Along the edge of the card's background, which the theme sets in by its margin.
    const qreal inset = theme.card.margin + 0.75;
    // The 1.5 pixel pen is centred on the path, so 0.75 of it lies outside. With a margin of 4 the
    // inset is 4.75 and the stroke begins exactly at 4, the edge of the background.
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), theme.card.radius,
                            theme.card.radius);
}

void StoreCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press even when the pointer has left it.
    // The position test lets the user cancel by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT editRequested(m_store);
    QFrame::mouseReleaseEvent(event);
}

void StoreCard::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the main key as Return and the one on the keypad as Enter; both open the editor.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT editRequested(m_store);
        return;
    }
    QFrame::keyPressEvent(event);
}

void StoreCard::openProvidersSheet()
{
    // The offered list is copied into the callback, so a tick is resolved against the records this
    // sheet shows even if the source changes while it is open. The initial ticks come from the
    // working list, not from the store, so unsaved choices show again on reopening.
    const std::vector<ProviderModel> offered = m_sources.allProviders();
    openSheet(u"Providers di %1"_s.arg(m_store.name), choicesOf(offered), idsOf(m_tempProviders),
              [this, offered](const QString &id, bool ticked) { tick(m_tempProviders, offered, id, ticked); });
}

void StoreCard::openStaffSheet()
{
    const std::vector<StaffMemberModel> offered = m_sources.allStaff();
    openSheet(u"Personale di %1"_s.arg(m_store.name), choicesOf(offered), idsOf(m_tempStaff),
              [this, offered](const QString &id, bool ticked) { tick(m_tempStaff, offered, id, ticked); });
}

// Both sheets share this path and differ in their choices and in onTick, which writes to the
// matching working list. Saving is common to both.
void StoreCard::openSheet(const QString &title, std::vector<StoreLinkChoice> choices, QSet<QString> ticked,
                          std::function<void(const QString &, bool)> onTick)
{
    // One sheet at a time: an earlier one is closed before m_sheet is pointed at the new one.
    if (m_sheet)
        m_sheet->close();
    auto *sheet = new StoreLinksDialog(title, choices, ticked, this);
    deleteOnClose(sheet);
    m_sheet = sheet;
    connect(sheet, &StoreLinksDialog::tickChanged, this, std::move(onTick));
    connect(sheet, &StoreLinksDialog::saveRequested, this, &StoreCard::saveLinks);
    // open() returns at once, so the outcome arrives through the two signals connected above,
    // which must be in place first.
    sheet->open();
}

// Either sheet saves both working lists: what was ticked in the other one is not lost.
void StoreCard::saveLinks()
{
    // A guarded copy of the sheet that asked for this save. It turns null if that sheet is
    // destroyed before the answer, and it does not follow m_sheet to a sheet opened later.
    const QPointer<StoreLinksDialog> sheet = m_sheet;
    if (sheet)
        sheet->setSaving(true);
    const std::shared_ptr<StoreCubit> stores = m_sources.stores;
    // With the card as context the continuation is skipped once the card is gone. It holds the
    // cubit's shared pointer because it reads the error from the cubit's state.
    QCoro::connect(stores->saveProvidersForStore(m_store, m_tempProviders, m_tempStaff), this,
                   [this, sheet, stores](bool saved) {
                       if (sheet)
                           sheet->setSaving(false);
                       if (saved && m_sources.linksSaved)
                           m_sources.linksSaved();
                       // The message goes over the sheet while that still exists, otherwise over
                       // the card. The generic sentence is used when the cubit holds no error
                       // text.
                       if (!saved)
                           SnackBar::show(sheet ? static_cast<QWidget *>(sheet) : this,
                                          stores->state().errorMessage.value_or(u"Errore di salvataggio"_s), kSnackRed);
                   });
}

void StoreCard::saveActive(bool active)
{
    // The change is made on a copy: m_store keeps the stored flag, from which a failed save
    // restores the switch.
    StoreModel changed = m_store;
    changed.isActive = active;
    const std::shared_ptr<StoreCubit> stores = m_sources.stores;
    QCoro::connect(stores->saveStore(changed), this, [this, stores](bool saved) {
        // On success the cubit publishes the new state itself, so the card has nothing to do.
        if (saved)
            return;
        // The switch goes back to what is stored.
        m_active->setChecked(m_store.isActive);
        // Putting the switch back did not start another save, because setChecked() does not emit
        // clicked.
        SnackBar::show(this, stores->state().errorMessage.value_or(u"Errore di salvataggio"_s), kSnackRed);
    });
}

} // namespace korvan
