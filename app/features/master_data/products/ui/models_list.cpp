/*
 * Shows one of three stacked parts: a hint without a brand, a spinner while its models are read,
 * or a heading with the model rows. render() picks the part from the cubit's state and rebuilds
 * the rows when the models differ from m_shown, the copy of what was last listed. The owner must
 * call render() after state changes; a theme change arrives through restyle(), which forces a
 * rebuild. Row buttons act on the cubit or open the model dialog, and their effect comes back
 * through the state.
 */
#include "features/master_data/products/ui/models_list.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/catalogue_name_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The thin line under each row, in the divider colour of the theme in force when it is drawn.
class RowDivider final : public QWidget
{
public:
    explicit RowDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), KorvanThemeContext::of(this).theme().divider);
    }
};

} // namespace

// Builds all three parts once; later calls merely switch between them and replace the rows. The
// first restyle() comes last because it uses the button, the list and the stacked layout.
ModelsList::ModelsList(std::shared_ptr<ProductsCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    setObjectName(u"modelsList"_s);
    m_parts = new QStackedLayout(this);

    m_hint = new PlainLabel(u"Seleziona un brand per gestire i modelli"_s, this);
    m_hint->setObjectName(u"modelsHint"_s);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_parts->addWidget(m_hint);

    m_progress = new QWidget(this);
    m_progress->setObjectName(u"modelsProgress"_s);
    auto *centre = new QVBoxLayout(m_progress);
    centre->addWidget(new ProgressSpinner(32, KorvanThemeContext::of(this).primary(), m_progress), 0, Qt::AlignCenter);
    m_parts->addWidget(m_progress);

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    m_heading = new PlainLabel(m_content);
    m_heading->setObjectName(u"modelsHeading"_s);
    m_heading->setWordWrap(true);
    applyTextStyle(*m_heading, KorvanThemeContext::of(this).theme().text.titleMedium);
    m_new = new QPushButton(u"NUOVO MODELLO"_s, m_content);
    m_new->setObjectName(u"newModelButton"_s);
    header->addWidget(m_heading, 1);
    header->addWidget(m_new);
    column->addLayout(header);
    m_list = new QListWidget(m_content);
    m_list->setObjectName(u"modelRows"_s);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_list, 1);
    m_parts->addWidget(m_content);

    connect(m_new, &QPushButton::clicked, this, [this] { showModelDialog(pageOf(this), m_cubit); });
    // The icons carry the theme's colours: rows are built again under a new theme.
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

void ModelsList::restyle()
{
    // In the button's own text colour: the theme fills the button with the primary colour.
    m_new->setIcon(korvanIcon(KorvanIcon::add, KorvanThemeContext::of(this).theme().elevatedButton.foreground));
    // Forgetting the listed models makes render() see a difference, so rows with the old colours
    // are replaced even though the models are the same.
    m_shown.clear();
    render();
}

QWidget *ModelsList::shownPart() const
{
    return m_parts->currentWidget();
}

// Builds the widget for one model: name over name with brand, then the edit and visibility
// buttons. Colours are taken from the theme at this moment, which is why a new theme needs new
// rows.
QWidget *ModelsList::rowFor(const ModelModel &model)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *row = new QWidget(m_list);
    row->setObjectName(u"modelRow"_s);
    auto *rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(12, 6, 6, 6);
    rowColumn->addLayout(line);
    rowColumn->addWidget(new RowDivider(row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new PlainLabel(model.name, row);
    title->setObjectName(u"modelRowTitle"_s);
    applyTextStyle(*title, theme.theme().text.bodyLarge);
    auto *subtitle = new PlainLabel(model.nameWithBrand, row);
    subtitle->setObjectName(u"modelRowSubtitle"_s);
    KorvanTextStyle faded = theme.theme().text.bodySmall;
    faded.color = theme.secondaryText();
    applyTextStyle(*subtitle, faded);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);

    auto *edit = new QToolButton(row);
    edit->setObjectName(u"editModelButton"_s);
    edit->setAutoRaise(true);
    edit->setToolTip(u"Modifica Modello"_s);
    edit->setIcon(korvanIcon(KorvanIcon::edit, theme.secondaryText()));
    auto *visibility = new QToolButton(row);
    visibility->setObjectName(u"modelVisibilityButton"_s);
    visibility->setAutoRaise(true);
    // The tooltip names what a press will do, whereas the icon shows the present state: an active
    // model has the open eye and the text for switching it off.
    visibility->setToolTip(model.isActive ? u"Disattiva"_s : u"Attiva"_s);
    visibility->setIcon(model.isActive ? korvanIcon(KorvanIcon::eye, theme.accent())
                                       : korvanIcon(KorvanIcon::eyeOff, QColor(Qt::gray)));
    line->addWidget(edit);
    line->addWidget(visibility);

    // Both handlers hold their own copy of the model, because the state's vector may be replaced
    // while the row is still on screen.
    connect(edit, &QToolButton::clicked, this, [this, model] { showModelDialog(pageOf(this), m_cubit, model); });
    // Hands over the flag as it was when the row was built; a changed flag makes the models differ
    // from m_shown, so the row is then rebuilt with the new one. A missing id is sent as an empty
    // string.
    connect(visibility, &QToolButton::clicked, this,
            [this, model] { launch(m_cubit->toggleStatus(model.id.value_or(QString()), model.isActive)); });
    return row;
}

// Decides in order: no brand gives the hint, a pending read gives the spinner, and everything else
// gives the content. The early returns leave the rows and m_shown untouched, so coming back to the
// same models needs no rebuild.
void ModelsList::render()
{
    const ProductState &state = m_cubit->state();
    if (!state.selectedBrand) {
        m_parts->setCurrentWidget(m_hint);
        return;
    }
    // Only the brand's own models: the list a picker's search or another brand left in the holder stands for
    // them while they are read, unless their read failed.
    const bool brandsOwn =
        state.modelsKind == ModelListKind::brand && state.modelsKey == state.selectedBrand->id.value_or(QString());
    // With brand 7 selected and a list keyed 3 in the holder, the spinner shows unless the status
    // is error. Once the key is 7, it shows only while loading with no models yet, so a reload
    // keeps the present rows visible.
    const bool reading = brandsOwn ? state.status == ProductStatus::loading && state.models.empty()
                                   : state.status != ProductStatus::error;
    if (reading) {
        m_parts->setCurrentWidget(m_progress);
        return;
    }
    // A list belonging to something else is replaced by an empty one, so after a failed read the
    // heading stands over no rows rather than over foreign models.
    const std::vector<ModelModel> models = brandsOwn ? state.models : std::vector<ModelModel>();
    m_parts->setCurrentWidget(m_content);
    m_heading->setText(u"Modelli di "_s + state.selectedBrand->name);
    // The count matters after restyle() has cleared m_shown while render() left early. If 3 old
    // rows remain and the brand turns out to have no models, both vectors are empty and equal, but
    // 3 differs from 0 and the old rows are cleared.
    if (models == m_shown && m_list->count() == int(m_shown.size()))
        return;
    m_shown = models;
    m_list->clear();
    for (const ModelModel &model : m_shown) {
        auto *item = new QListWidgetItem(m_list);
        QWidget *row = rowFor(model);
        // The list does not size an item from its widget, so the row's height has to be given to
        // the item explicitly.
        item->setSizeHint(row->sizeHint());
        // The list takes ownership of the row here, so a later clear() disposes of it along with
        // its item.
        m_list->setItemWidget(item, row);
    }
}

} // namespace korvan
