/*
 * Puts the app bar, the brand selector and the models list on one page, all working on the same
 * cubit. The children do not watch the cubit themselves: this screen listens for its changes and
 * renders both from the new state. The brands are requested once construction is complete.
 */
#include "features/master_data/products/ui/products_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/brand_selector.h"
#include "features/master_data/products/ui/models_list.h"

#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

ProductsScreen::ProductsScreen(std::shared_ptr<ProductsCubit> cubit, std::function<void()> goBack, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    setObjectName(u"productsScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    // A plain QWidget subclass draws a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The callback is moved into the button's handler, which ignores a press when the callback is
    // empty.
    m_appBar = new PageAppBar(
        u"Anagrafica Prodotti"_s,
        [goBack = std::move(goBack)] {
            if (goBack)
                goBack();
        },
        this);
    column->addWidget(m_appBar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    auto *heading = new PlainLabel(u"Marche e Modelli"_s, this);
    heading->setObjectName(u"productsHeading"_s);
    applyTextStyle(*heading, theme.theme().text.headlineSmall);
    body->addWidget(heading);
    m_selector = new BrandSelector(m_cubit, this);
    body->addWidget(m_selector);
    m_models = new ModelsList(m_cubit, this);
    body->addWidget(m_models, 1);
    column->addLayout(body, 1);

    // Having the screen as context ends the connection with it, while the shared cubit may live
    // on. The widgets are rendered before the message appears; an error without a text falls back
    // to a generic one.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] {
        render();
        const ProductState &state = m_cubit->state();
        if (state.status == ProductStatus::error)
            SnackBar::show(this, state.errorMessage.value_or(u"Errore"_s), kSnackRed);
    });
    // Shows what the holder already has before the reload starts. The connection above must exist
    // by then, so that changes made during the load reach the screen.
    render();
    launch(m_cubit->loadBrands());
}

QToolButton *ProductsScreen::backButton() const
{
    return m_appBar->backButton();
}

void ProductsScreen::render()
{
    m_selector->render();
    m_models->render();
}

} // namespace korvan
