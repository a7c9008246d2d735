/*
 * Builds a scrolling page out of a fixed table of cards and turns a click on a card into a move of
 * the router. The constructor lays out the widgets, styles the two labels and then hands restyle
 * to the theme follower. Each table entry carries a key, by which card() finds its widget, and a
 * kind of move with a target, which open() reads to pick the router call. The page keeps no data
 * of its own beyond pointers to the widgets it made.
 */
#include "features/master_data/hub/ui/master_data_hub_screen.h"

#include "core/routes/app_router.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/max_extent_grid.h"
#include "core/widgets/plain_label.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The card colours of the registers, the same in both themes.
constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kOrange = 0xFFFF9800;
constexpr QRgb kTeal = 0xFF009688;
constexpr QRgb kPurple = 0xFF9C27B0;
constexpr QRgb kIndigo = 0xFF3F51B5;

constexpr int kPagePadding = 24;

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. What the
// last field means depends on the move before it: a path such as "/master-data/staff" for
// goToPath, a route's name such as "customers" for pushNamedRoute. The two must be changed
// together.
const std::vector<HubCardEntry> &masterDataHubCards()
{
    using enum HubCardMove;
    static const std::vector<HubCardEntry> cards{
        {u"products"_s, u"Prodotti"_s, u"Anagrafica di Marche e Modelli"_s, QColor(kBlue), KorvanIcon::inventory,
         goToPath, u"/master-data/products"_s},
        // The customer register opens on top of the hub, which stays beneath it.
        {u"customers"_s, u"Clienti"_s, u"Anagrafica dei clienti del tuo business"_s, QColor(kOrange),
         KorvanIcon::people, pushNamedRoute, u"customers"_s},
        {u"staff"_s, u"Addetti"_s, u"Anagrafica del personale e collaboratori"_s, QColor(kTeal), KorvanIcon::badge,
         goToPath, u"/master-data/staff"_s},
        {u"stores"_s, u"Negozi"_s, u"Anagrafica punti vendita della tua azienda"_s, QColor(kPurple),
         KorvanIcon::storefront, goToPath, u"/master-data/stores"_s},
        {u"providers"_s, u"Provider"_s, u"Anagrafica mandati e servizi"_s, QColor(kIndigo), KorvanIcon::handshake,
         goToPath, u"/master-data/providers"_s},
    };
    return cards;
}

MasterDataHubScreen::MasterDataHubScreen(AppRouter &router, QWidget *parent) : QWidget(parent), m_router(router)
{
    setObjectName(u"masterDataHubScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    // The layout comes first because restyle dereferences the title and subtitle, which are null
    // until buildLayout has made them.
    buildLayout();
    restyle();
    followKorvanTheme(*this, [this] { restyle(); });
}

void MasterDataHubScreen::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"masterDataHubScroll"_s);
    // The content follows the width of the view. With the horizontal bar off, content that kept a
    // width of its own could be cut off at the side.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setProperty(kKorvanRoleProperty, kRolePage);
    content->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(8);
    m_title = new PlainLabel(kTitle, content);
    m_title->setObjectName(u"masterDataHubTitle"_s);
    column->addWidget(m_title);
    m_subtitle = new PlainLabel(kSubtitle, content);
    m_subtitle->setObjectName(u"masterDataHubSubtitle"_s);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    column->addSpacing(24);
    m_grid = new MaxExtentGrid(kMaxCardWidth, MasterDataHubCard::kHeight, kCardSpacing, content);
    m_grid->setObjectName(u"masterDataHubGrid"_s);
    for (const HubCardEntry &entry : masterDataHubCards()) {
        auto *card = new MasterDataHubCard(entry, m_grid);
        // The entry is captured by value because the lambda runs long after the loop. With this
        // screen as context, the connection ends when the screen is destroyed.
        connect(card, &QAbstractButton::clicked, this, [this, entry] { open(entry); });
        m_grid->addItem(card);
    }
    column->addWidget(m_grid);
    // The stretch takes the height left over, which keeps the cards at the top of a tall window.
    column->addStretch();
    scroll->setWidget(content);
}

void MasterDataHubScreen::restyle()
{
    // The theme is looked up again on each run, so a second call after a change of theme replaces
    // the old colours.
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    applyTextStyle(*m_title, tintedTextStyle(theme.theme().text.headlineMedium, theme.primary(), true));
    applyTextStyle(*m_subtitle, tintedTextStyle(theme.theme().text.bodyLarge, theme.secondaryText()));
}

MasterDataHubCard *MasterDataHubScreen::card(const QString &key) const
{
    // The key "staff" looks for an object named "hubCard_staff". Only direct children of the grid
    // are searched, so the cards must keep the grid as their parent; an unknown key gives null.
    return m_grid->findChild<MasterDataHubCard *>(u"hubCard_"_s + key, Qt::FindDirectChildrenOnly);
}

void MasterDataHubScreen::open(const HubCardEntry &card)
{
    switch (card.move) {
    case HubCardMove::goToPath:
        m_router.go(card.target);
        return;
    case HubCardMove::pushNamedRoute:
        m_router.pushNamed(card.target);
        return;
    }
}

} // namespace korvan
