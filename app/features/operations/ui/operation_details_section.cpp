/*
 * Draws an operation's service lines as a column of tiles and keeps that column in step with a
 * shared list holder. A click on a tile's stepper or delete button calls the holder, and a click
 * on edit or on the add button opens the detail sheet, which is given the same holder. Nothing
 * here edits a tile in place: the holder announces the change and render() replaces every tile.
 * Each tile refers to its line by position, so that position holds only until the list changes,
 * and the full rebuild is what renews it.
 */
#include "features/operations/ui/operation_details_section.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/operations/blocs/operation_details_form_cubit.h"
#include "features/operations/blocs/operation_details_list_cubit.h"
#include "features/operations/ui/operation_colours.h"
#include "features/operations/ui/operation_detail_sheet.h"
#include "features/operations/ui/operation_type_icon.h"
#include "features/operations/ui/quantity_stepper.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kBlueGrey(0x607D8B);

// The words are white whatever the colour, so the background goes through fillUnderWhite() instead
// of being used as given. Provider colours come from data and may be pale.
QLabel *badge(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setStyleSheet(
        u"background: %1; color: white; border-radius: 8px; padding: 1px 8px; font-weight: bold;"_s.arg(
            fillUnderWhite(colour).name()));
    return label;
}

// A line of the tile led by a small icon in the text's colour.
QWidget *iconLine(KorvanIcon icon, const QString &text, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = new PlainLabel(line);
    mark->setPixmap(korvanIconPixmap(icon, 16, colour));
    row->addWidget(mark);
    auto *label = new PlainLabel(text, line);
    label->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
    // A long model name or the expiry wraps on a narrow window rather than widen the tile past the page.
    label->setWordWrap(true);
    // The stretch gives the text all the width the icon leaves, which the word wrap needs to break
    // lines sensibly.
    row->addWidget(label, 1);
    return line;
}

} // namespace

// Builds the fixed parts once: the header, the placeholder for an empty list and an empty column
// for tiles. The lines themselves are left to render(), which needs all three in place.
OperationDetailsSection::OperationDetailsSection(std::shared_ptr<OperationDetailsListCubit> lines,
                                                 OperationLineServices services, QWidget *parent)
    : QWidget(parent), m_lines(std::move(lines)), m_services(std::move(services))
{
    setObjectName(u"operationDetailsSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The button goes under the title on a narrow window.
    auto *headerBox = new QWidget(this);
    auto *header = new FlowLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    m_title = new PlainLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    header->addWidget(m_title);
    m_add = new QPushButton(korvanIcon(KorvanIcon::add, Qt::white), u"Aggiungi Dettaglio"_s, this);
    m_add->setObjectName(u"addDetailButton"_s);
    // Inside a dialog a push button is otherwise an automatic default, and Enter in a field of the
    // editor could open the sheet.
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { openDetailSheet(); });
    header->addWidget(m_add);
    column->addWidget(headerBox);

    m_placeholder = new QFrame(this);
    m_placeholder->setObjectName(u"detailsPlaceholder"_s);
    // The selector ties the border to this one frame. Labels are frames too, so a bare rule would
    // put a dashed border around each text inside.
    m_placeholder->setStyleSheet(u"#detailsPlaceholder { border: 1px dashed grey; border-radius: 8px; }"_s);
    auto *empty = new QVBoxLayout(m_placeholder);
    auto *icon = new PlainLabel(m_placeholder);
    icon->setPixmap(korvanIconPixmap(KorvanIcon::menu, 32, Qt::gray));
    icon->setAlignment(Qt::AlignCenter);
    empty->addWidget(icon);
    auto *emptyTitle = new PlainLabel(kEmptyTitle, m_placeholder);
    emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    auto *hint = new PlainLabel(kEmptyHint, m_placeholder);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    m_hint = hint;
    empty->addWidget(hint);
    column->addWidget(m_placeholder);

    m_tileColumn = new QVBoxLayout;
    m_tileColumn->setSpacing(8);
    column->addLayout(m_tileColumn);

    // The signal tells only of later changes, so the state already in the holder is drawn by the
    // direct call that follows. Having the section as context ends the connection when the section
    // is destroyed.
    connect(m_lines.get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

// An index outside the list is treated as no index: with three lines, 3 or -1 opens the sheet for
// a new line, while 2 opens it on a copy of the last one.
OperationDetailSheet *OperationDetailsSection::openDetailSheet(std::optional<int> index)
{
    std::optional<OperationDetailModel> existing;
    if (index && *index >= 0 && *index < m_lines->state().details.size())
        existing = m_lines->state().details.at(*index);
    else
        index.reset();
    // The index and the copied line go in together, either both set or both empty. The member is a
    // QPointer, so it turns null by itself once the closed sheet is deleted.
    m_sheet = new OperationDetailSheet(m_lines, m_services, index, existing, pageOf(this));
    deleteOnClose(m_sheet);
    // open() returns at once and leaves the sheet on screen, so the caller receives a live sheet
    // and not a result.
    m_sheet->open();
    return m_sheet;
}

// The tiles and the hint have colours written into their style sheets when drawn, which a new
// palette doesn't reach; they must be drawn again. The event can arrive before the constructor has
// made the tile column, hence the null check.
void OperationDetailsSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_tileColumn)
        render();
}

void OperationDetailsSection::render()
{
    const QList<OperationDetailModel> &lines = m_lines->state().details;
    m_title->setText(u"Dettagli Servizi (%1)"_s.arg(lines.size()));
    m_placeholder->setVisible(lines.isEmpty());
    m_hint->setStyleSheet(u"color: %1;"_s.arg(readableHue(QColor(Qt::gray), this).name()));
    // Later: a tile whose stepper or button reported the change is still inside its click.
    for (QWidget *tile : m_tiles) {
        // Deletion waits for the event loop, so the old tile is hidden now; otherwise it would
        // show beside its replacement until then.
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    // The loop position becomes the tile's index for edit, delete and quantity, so tiles must
    // follow the holder's order exactly.
    for (int i = 0; i < lines.size(); ++i) {
        QWidget *tile = buildTile(lines[i], i);
        m_tileColumn->addWidget(tile);
        m_tiles.append(tile);
    }
}

// Builds one tile from a line and its position. The line is only read during the call; the
// handlers keep the index alone and go back to the holder for anything else.
QWidget *OperationDetailsSection::buildTile(const OperationDetailModel &line, int index)
{
    const QColor accent = line.type ? operationTypeColour(*line.type) : kBlueGrey;
    auto *tile = new QFrame(this);
    tile->setObjectName(u"detailTile"_s);
    tile->setStyleSheet(u"#detailTile { border: 1px solid %1; border-radius: 8px; }"_s.arg(accent.name()));
    auto *row = new QHBoxLayout(tile);
    auto *icon = new PlainLabel(tile);
    icon->setObjectName(u"detailIcon"_s);
    if (const std::optional<KorvanIcon> glyph = operationLineGlyph(line))
        setIconPixmap(*icon, *glyph, 22, accent);
    else
        icon->setPixmap(operationTypePixmap(*line.type, 22, accent));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    // Alpha 30 of 255 leaves a tint of about 12 percent behind the glyph. HexArgb is needed to
    // keep it: the blue-grey of an untyped line becomes "#1e607d8b", while the plain name would
    // drop the alpha.
    icon->setStyleSheet(u"background: %1; border-radius: 8px;"_s.arg(
        QColor(accent.red(), accent.green(), accent.blue(), 30).name(QColor::HexArgb)));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    // Title, quantity and provider wrap rather than widen the tile.
    auto *titleBox = new QWidget(tile);
    auto *titleRow = new FlowLayout(titleBox, 6);
    titleRow->setContentsMargins(0, 0, 0, 0);
    // A missing sub-type and an empty one look the same: no brackets. With "Luce" the title ends
    // in " (Luce)".
    const QString subType = line.subType.value_or(QString());
    QString title = line.type ? operationTypeLabel(*line.type) : u"Dettaglio"_s;
    if (!subType.isEmpty())
        title += u" ("_s + subType + u")"_s;
    auto *titleLabel = new PlainLabel(title, tile);
    titleLabel->setObjectName(u"detailTitle"_s);
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(u"font-weight: bold; color: %1;"_s.arg(readableHue(accent, this).name()));
    titleRow->addWidget(titleLabel);
    // A quantity of 1 goes unsaid; 3 gives the badge "×3".
    if (line.quantity > 1)
        titleRow->addWidget(badge(u"×"_s + QString::number(line.quantity), accent, tile));
    if (line.provider && !line.provider->name.isEmpty())
        titleRow->addWidget(badge(line.provider->name, line.provider->displayColor(), tile));
    text->addWidget(titleBox);
    if (line.model && !line.model->name.isEmpty())
        text->addWidget(iconLine(KorvanIcon::devices, line.model->name, KorvanThemeContext::of(this).primaryText(),
                                 u"detailModel"_s, tile));
    if (line.description && !line.description->isEmpty()) {
        auto *description = new PlainLabel(*line.description, tile);
        description->setWordWrap(true);
        description->setStyleSheet(u"color: %1; font-size: 12px;"_s.arg(readableHue(QColor(Qt::gray), this).name()));
        text->addWidget(description);
    }
    if (line.expirationDate) {
        text->addWidget(iconLine(KorvanIcon::calendar, u"Scadenza: "_s + shortItalianDate(line.expirationDate->date()),
                                 readableHue(QColor(0x1E88E5), this), u"detailExpiry"_s, tile));
    }
    if (line.type && operationTypeCountsUnits(*line.type)) {
        auto *unitsBox = new QWidget(tile);
        auto *units = new FlowLayout(unitsBox, 6);
        units->setContentsMargins(0, 0, 0, 0);
        units->addWidget(new PlainLabel(u"Valore / Qtà:"_s, tile));
        // The stepper takes a plain callback, not a connection that would end with the section, so
        // the callback checks through this pointer that the section still exists.
        const QPointer<OperationDetailsSection> self = this;
        units->addWidget(new QuantityStepper(
            line.quantity, accent,
            [self, index](int value) {
                if (self)
                    self->m_lines->updateOperationDetailQuantity(index, value);
            },
            true, tile));
        text->addWidget(unitsBox);
    }
    row->addLayout(text, 1);

    auto *edit = new QToolButton(tile);
    edit->setObjectName(u"detailEdit"_s);
    edit->setIcon(korvanIcon(KorvanIcon::edit, Qt::gray));
    edit->setToolTip(u"Modifica"_s);
    // A direct connection is enough here, since opening the sheet returns at once and leaves the
    // list, and so this tile, as it is.
    connect(edit, &QToolButton::clicked, this, [this, index] { openDetailSheet(index); });
    row->addWidget(edit, 0, Qt::AlignTop);
    auto *remove = new QToolButton(tile);
    remove->setObjectName(u"detailDelete"_s);
    remove->setIcon(korvanIcon(KorvanIcon::trash, QColor(0xE53935)));
    remove->setToolTip(u"Elimina"_s);
    // Queued: the tile holding the button goes away with the change.
    connect(
        remove, &QToolButton::clicked, this, [this, index] { m_lines->deleteOperationDetail(index); },
        Qt::QueuedConnection);
    row->addWidget(remove, 0, Qt::AlignTop);
    return tile;
}

} // namespace korvan
