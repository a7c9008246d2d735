#include "features/master_data/products/ui/products_screen.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/brand_selector.h"
#include "features/master_data/products/ui/models_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

ProductsScreen::ProductsScreen(std::shared_ptr<ProductsCubit> cubit, std::function<void()> goBack, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    setObjectName(u"productsScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *appBar = new QWidget(this);
    appBar->setObjectName(u"productsAppBar"_s);
    appBar->setProperty(kKorvanRoleProperty, kRoleAppBar);
    appBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(8, 8, 16, 8);
    m_back = new QToolButton(appBar);
    m_back->setObjectName(u"productsBackButton"_s);
    m_back->setAutoRaise(true);
    m_back->setToolTip(u"Indietro"_s);
    const auto paintBack = [this] {
        m_back->setIcon(korvanIcon(KorvanIcon::arrowBack, KorvanThemeContext::of(this).primaryText()));
    };
    followKorvanTheme(*m_back, paintBack);
    paintBack();
    m_back->setIconSize(QSize(24, 24));
    auto *title = new QLabel(u"Anagrafica Prodotti"_s, appBar);
    title->setProperty(kKorvanRoleProperty, kRoleAppBarTitle);
    bar->addWidget(m_back);
    bar->addWidget(title, 1);
    column->addWidget(appBar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    auto *heading = new QLabel(u"Marche e Modelli"_s, this);
    heading->setObjectName(u"productsHeading"_s);
    applyTextStyle(*heading, theme.theme().text.headlineSmall);
    body->addWidget(heading);
    m_selector = new BrandSelector(m_cubit, this);
    body->addWidget(m_selector);
    m_models = new ModelsList(m_cubit, this);
    body->addWidget(m_models, 1);
    column->addLayout(body, 1);

    connect(m_back, &QToolButton::clicked, this, [goBack = std::move(goBack)] {
        if (goBack)
            goBack();
    });
    connect(m_cubit.get(), &StateHolder::changed, this, [this] {
        render();
        const ProductState &state = m_cubit->state();
        if (state.status == ProductStatus::error)
            SnackBar::show(this, state.errorMessage.value_or(u"Errore"_s), kSnackRed);
    });
    render();
    m_cubit->loadBrands();
}

void ProductsScreen::render()
{
    m_selector->render();
    m_models->render();
}

} // namespace korvan
