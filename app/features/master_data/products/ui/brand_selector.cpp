/*
 * Lets the user choose a brand from a drop-down and opens the dialog that adds or renames one.
 * Input goes to the shared ProductsCubit, and render() copies the cubit's state back into the
 * widgets. Nothing here subscribes to the cubit, so the owner must call render() after each state
 * change. The constructor calls it once so that the widget starts in step with the holder.
 */
#include "features/master_data/products/ui/brand_selector.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/plain_label.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/catalogue_name_dialog.h"
#include "features/master_data/products/ui/round_action_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

BrandSelector::BrandSelector(std::shared_ptr<ProductsCubit> cubit, QWidget *parent)
    : QFrame(parent), m_cubit(std::move(cubit))
{
    setObjectName(u"brandSelector"_s);
    setProperty(kKorvanRoleProperty, kRoleCard);
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    auto *choice = new QVBoxLayout;
    choice->setSpacing(4);
    auto *label = new PlainLabel(u"Seleziona Brand"_s, this);
    choice->addWidget(label);
    m_brands = new QComboBox(this);
    m_brands->setObjectName(u"brandBox"_s);
    m_brands->setPlaceholderText(u"Seleziona Brand"_s);
    m_brands->setAccessibleName(u"Seleziona Brand"_s);
    m_brands->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_brands->setMinimumContentsLength(8);
    label->setBuddy(m_brands);
    choice->addWidget(m_brands);
    row->addLayout(choice, 1);
    m_new = new RoundActionButton(KorvanIcon::add, u"Nuovo Brand"_s, this);
    m_new->setObjectName(u"newBrandButton"_s);
    m_edit = new RoundActionButton(KorvanIcon::edit, u"Modifica Brand"_s, this);
    m_edit->setObjectName(u"editBrandButton"_s);
    row->addWidget(m_new, 0, Qt::AlignBottom);
    row->addWidget(m_edit, 0, Qt::AlignBottom);

    // activated is emitted for a user's choice, not for setCurrentIndex(), so render() cannot
    // trigger a selection. The row doubles as an index into state.brands because render() fills
    // the box in that order; the range check covers a list that has become shorter since.
    connect(m_brands, &QComboBox::activated, this, [this](int index) {
        const std::vector<BrandModel> &brands = m_cubit->state().brands;
        if (index >= 0 && index < int(brands.size()))
            launch(m_cubit->selectBrand(brands[std::size_t(index)]));
    });
    connect(m_new, &QAbstractButton::clicked, this, [this] { showBrandDialog(pageOf(this), m_cubit); });
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<BrandModel> &selected = m_cubit->state().selectedBrand)
            showBrandDialog(pageOf(this), m_cubit, selected);
    });
    render();
}

void BrandSelector::render()
{
    const ProductState &state = m_cubit->state();
    // Refilling and setting the index would otherwise emit index changes to whoever listens to the
    // box; the block lasts until render() returns.
    const QSignalBlocker quiet(m_brands);
    QStringList names;
    for (const BrandModel &brand : state.brands)
        names.append(brand.name);
    QStringList shown;
    for (int i = 0; i < m_brands->count(); ++i)
        shown.append(m_brands->itemText(i));
    // Compares texts in order, so a rename or a reordering refills the box, while an unchanged
    // list keeps its entries.
    if (shown != names) {
        m_brands->clear();
        m_brands->addItems(names);
    }
    // The selection is matched by id, so a renamed brand is still found. With ids 4, 7, 9 and
    // brand 7 selected the index becomes 1; with no selection or no match it stays -1, which shows
    // the placeholder.
    int current = -1;
    if (state.selectedBrand) {
        for (std::size_t i = 0; i < state.brands.size(); ++i)
            if (state.brands[i].id == state.selectedBrand->id)
                current = int(i);
    }
    m_brands->setCurrentIndex(current);
    m_edit->setVisible(state.selectedBrand.has_value());
}

} // namespace korvan
