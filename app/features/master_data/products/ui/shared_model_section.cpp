#include "features/master_data/products/ui/shared_model_section.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/products/ui/quick_product_dialog.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qreal kTileRadius = 8;
// The picker opens at this share of the window's height, as a panel that does not fill it.
constexpr qreal kSheetHeightShare = 0.6;
constexpr int kActionHeight = 48;

// Every model a picker listed, by id, to report the display name of the one chosen.
using SeenModels = QHash<QString, ModelModel>;

std::vector<PickerItem> itemsOf(const std::vector<ModelModel> &models, SeenModels &seen)
{
    std::vector<PickerItem> items;
    items.reserve(models.size());
    for (const ModelModel &model : models) {
        const QString id = model.id.value_or(QString());
        seen.insert(id, model);
        items.push_back(PickerItem{.id = id, .text = model.nameWithBrand, .icon = KorvanIcon::devices});
    }
    return items;
}

// What one opening of the picker knows: whether anything was typed yet, whether it asked for the catalogue,
// and every model it listed.
struct SheetSearch
{
    bool typed = false;
    bool catalogueAsked = false;
    SeenModels seen;
};

// Until something is typed the picker shows the holder's catalogue (a load started by the host's page may
// still be on its way), never the list a search or the products screen left in the holder: holding another,
// it asks for the catalogue once. Every text is then a search through the holder, whose list it shows (a
// failed search leaves that list as it was, and a cleared text an empty one).
QCoro::Task<std::vector<PickerItem>> modelsFor(std::shared_ptr<ProductsCubit> cubit, std::shared_ptr<SheetSearch> sheet,
                                               QString query)
{
    sheet->typed = sheet->typed || !query.isEmpty();
    if (sheet->typed) {
        co_await cubit->searchModels(query);
    } else if (cubit->state().modelsKind != ModelListKind::catalogue && !std::exchange(sheet->catalogueAsked, true)) {
        co_await cubit->loadModels();
    }
    if (!sheet->typed && cubit->state().modelsKind != ModelListKind::catalogue)
        co_return std::vector<PickerItem>();
    co_return itemsOf(cubit->state().models, sheet->seen);
}

} // namespace

SharedModelSection::SharedModelSection(SharedModelSectionOptions options, std::shared_ptr<ProductsCubit> cubit,
                                       QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_cubit(std::move(cubit))
{
    setObjectName(u"sharedModelSection"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new PlainLabel(m_options.label, this);
    m_title->setObjectName(u"modelSectionTitle"_s);
    m_title->setWordWrap(true);
    m_subtitle = new PlainLabel(this);
    m_subtitle->setObjectName(u"modelSectionSubtitle"_s);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_arrow = new PlainLabel(this);
    row->addWidget(m_arrow);

    const QString id = m_options.selectedModelId.value_or(QString());
    const QString name = m_options.selectedModelName.value_or(QString());
    m_subtitle->setText(!name.isEmpty() ? name
                        : !id.isEmpty() ? u"Modello selezionato"_s
                                        : u"Nessun modello selezionato"_s);
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

bool SharedModelSection::hasChoice() const
{
    return !m_options.selectedModelId.value_or(QString()).isEmpty() ||
           !m_options.selectedModelName.value_or(QString()).isEmpty();
}

void SharedModelSection::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    applyTextStyle(*m_title, theme.theme().text.titleSmall);
    KorvanTextStyle subtitle = theme.theme().text.bodyMedium;
    subtitle.font.setWeight(hasChoice() ? QFont::Bold : QFont::Normal);
    subtitle.color = hasChoice() ? theme.primaryText() : theme.secondaryText();
    applyTextStyle(*m_subtitle, subtitle);
    m_arrow->setPixmap(korvanIconPixmap(KorvanIcon::arrowDropDown, 24, theme.secondaryText()));
    update();
}

void SharedModelSection::paintEvent(QPaintEvent *)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
    if (m_options.backgroundColor)
        painter.fillPath(outline, *m_options.backgroundColor);
    const QColor border = m_options.borderColor.value_or(theme.theme().divider);
    painter.setPen(QPen(hasFocus() ? theme.primary() : border, hasFocus() ? 2 : 1));
    painter.drawPath(outline);
}

void SharedModelSection::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openSheet();
}

void SharedModelSection::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openSheet();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

PickerDialog *SharedModelSection::openSheet()
{
    if (m_sheet)
        return m_sheet;
    PickerOptions options{.title = u"Seleziona Modello"_s,
                          .searchPlaceholder = u"Cerca modello (es. iPhone 15...)"_s,
                          .emptyText = QString(),
                          .actionLabel = u"Aggiungi Modello al Volo"_s,
                          .actionCloses = false,
                          .actionAboveList = true,
                          .closeButton = true,
                          .trimQuery = false,
                          .searchingSpinner = false,
                          .boldRows = true};
    auto search = std::make_shared<SheetSearch>();
    const std::shared_ptr<ProductsCubit> cubit = m_cubit;
    auto *sheet = new PickerDialog(
        std::move(options), [cubit, search](QString query) { return modelsFor(cubit, search, std::move(query)); },
        pageOf(this));
    deleteOnClose(sheet);
    closeOnClickOutside(*sheet);
    sheet->actionButton()->setMinimumHeight(kActionHeight);
    setButtonTextIcon(*sheet->actionButton(), KorvanIcon::add);
    if (const QWidget *host = window())
        sheet->resize(sheet->sizeHint().width(),
                      std::max(sheet->minimumHeight(), int(host->height() * kSheetHeightShare)));
    const auto onSelected = m_options.onModelSelected;
    connect(sheet, &PickerDialog::itemChosen, this, [onSelected, search](const PickerItem &item) {
        if (onSelected)
            onSelected(item.id, search->seen.value(item.id).displayName());
    });
    connect(m_cubit.get(), &StateHolder::changed, sheet, [sheet, search] {
        if (!search->typed)
            sheet->refresh();
    });
    connect(sheet, &PickerDialog::actionRequested, this, [this] { openQuickDialog(); });
    m_sheet = sheet;
    sheet->open();
    return sheet;
}

void SharedModelSection::openQuickDialog()
{
    if (!m_sheet || m_quick)
        return;
    // The brands the holder has at the moment of the press.
    auto *quick = new QuickProductDialog(m_cubit->state().brands, m_cubit, m_sheet);
    deleteOnClose(quick);
    // Over the sheet, a dialog that a click beside closes too: one of any other kind would close the sheet.
    closeOnClickOutside(*quick);
    // The host may rebuild the section on the report, deleting it: only locals are touched after it.
    const QPointer<PickerDialog> sheet = m_sheet;
    const auto onSelected = m_options.onModelSelected;
    connect(quick, &QuickProductDialog::modelCreated, this, [sheet, onSelected](const ModelModel &model) {
        if (onSelected)
            onSelected(model.id.value_or(QString()), model.displayName());
        if (sheet)
            sheet->accept();
    });
    m_quick = quick;
    quick->open();
}

} // namespace korvan
