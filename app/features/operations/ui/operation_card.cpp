/*
 * Lays one operation out as a card made of child widgets and turns mouse presses on it into calls
 * of the open or toggle handler. The constructor builds all the content once; a change of the
 * operation, of the selection or of the mode therefore needs a new card, and only the style sheet
 * is renewed afterwards, by restyle. A press leaves its time in m_pressedAt, against which the
 * release is measured. The state's bar is painted by paintEvent, in the left margin that the
 * constructor keeps free.
 */
#include "features/operations/ui/operation_card.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "features/operations/ui/operation_list_icons.h"
#include "features/operations/ui/operation_type_icon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kStatusBarWidth = 6;
constexpr qint64 kLongPressMs = 500;
const QColor kBlueGrey(0x607D8B);

QLabel *tag(const QString &text, const QColor &colour, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // QLabel guesses the format of its text by default, so a provider's name that looks like
    // markup would be rendered as such; plain text shows it letter by letter.
    label->setTextFormat(Qt::PlainText);
    // A light colour (Telepass's yellow) is darkened enough to read on the card, in either theme.
    const QColor ink = readableOn(colour, KorvanThemeContext::of(parent).surface());
    label->setStyleSheet(u"QLabel { color: %1; border: 1px solid %1; border-radius: 6px; padding: 1px 6px;"
                         " font-size: 11px; font-weight: bold; }"_s.arg(ink.name()));
    return label;
}

// The icon and its text in one box, so that the tag wraps as one piece.
QWidget *iconTag(const QString &text, const QColor &colour, const QPixmap &icon, const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Without an icon the tag stands alone in the box, with no gap before it.
    if (!icon.isNull()) {
        auto *mark = new QLabel(box);
        mark->setPixmap(icon);
        row->addWidget(mark);
    }
    row->addWidget(tag(text, colour, name, box));
    return box;
}

// Lines of one type are told apart by their sub-type, compared in lower case, so that "Luce" and
// "LUCE" both give the bolt. Without a match the type's own icon is used. A line of no type gets a
// null pixmap, for which iconTag adds no icon.
QPixmap detailIcon(const OperationDetailModel &detail, const QColor &colour)
{
    if (!detail.type)
        return {};
    const QString subType = detail.subType.value_or(QString()).toLower();
    if (detail.type == OperationType::energy && subType == u"luce"_s)
        return korvanIconPixmap(KorvanIcon::bolt, 14, colour);
    if (detail.type == OperationType::energy && subType == u"gas"_s)
        return operationListPixmap(OperationListIcon::flame, 14, colour);
    if (detail.type == OperationType::entertainment && subType == u"calcio"_s)
        return operationListPixmap(OperationListIcon::football, 14, colour);
    return operationTypePixmap(*detail.type, 14, colour);
}

} // namespace

// The switch has no default case, so a compiler that checks switches can point out a state added
// later. The return after it answers for a value outside the enumeration.
QColor operationStatusColour(OperationStatus status)
{
    switch (status) {
    case OperationStatus::success:
        return QColor(0x4CAF50);
    case OperationStatus::waitingForAction:
    case OperationStatus::draft:
        return QColor(0xFF9800);
    case OperationStatus::waitingForSupport:
        return QColor(0x2196F3);
    case OperationStatus::failure:
        return QColor(0x424242);
    }
    return QColor(0x424242);
}

// The quantity is written only from 2 up: label "Energy", sub-type "Luce" and quantity 3 give
// "Energy (Luce) ×3", while quantity 1 gives "Energy (Luce)".
QString operationDetailTagText(const OperationDetailModel &detail)
{
    const QString label = detail.type ? operationTypeShortLabel(*detail.type) : QString();
    const QString subType = detail.subType.value_or(QString());
    QString text = !subType.isEmpty() ? label + u" ("_s + subType + u")"_s : (detail.type ? label : u"Dettaglio"_s);
    if (detail.quantity > 1)
        text += u" ×"_s + QString::number(detail.quantity);
    return text;
}

// The operation is only read here. The widgets keep the texts and m_status the state, so the
// caller need not keep the operation alive for the card.
OperationCard::OperationCard(const OperationModel &operation, bool selectionMode, bool selected, Handlers handlers,
                             QWidget *parent)
    : QFrame(parent),
      m_status(operation.status),
      m_selectionMode(selectionMode),
      m_selected(selected),
      m_handlers(std::move(handlers))
{
    setObjectName(u"operationCard"_s);
    setProperty("operationId", operation.id.value_or(QString()));
    setProperty(kKorvanRoleProperty, kRoleCard);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    // The left margin is the bar's 6 pixels plus 12 of padding, 18 in all. paintEvent fills the
    // bar by the same constant, so the content stays clear of it when the width changes.
    column->setContentsMargins(kStatusBarWidth + 12, 10, 12, 10);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    if (m_selectionMode) {
        auto *check = new QCheckBox(this);
        check->setObjectName(u"operationCardCheck"_s);
        check->setChecked(m_selected);
        // clicked reports only the user's own act, so the setChecked above does not reach the
        // handler. The checkbox takes its clicks itself, which keeps the card's mouse handlers
        // from toggling a second time.
        connect(check, &QCheckBox::clicked, this, [this] {
            if (m_handlers.toggle)
                m_handlers.toggle();
        });
        top->addWidget(check);
    }
    auto *reference =
        new ElidedLabel(operation.reference.isEmpty() ? u"Senza Riferimento"_s : operation.reference, this);
    reference->setObjectName(u"operationCardReference"_s);
    // A minimum width of 1 lets the layout shrink this line below the length of its text, so a
    // long reference gives way instead of widening the card. The customer and the staff member are
    // treated the same way.
    reference->setMinimumWidth(1);
    top->addWidget(reference, 1);
    // The day is that of the local time zone: a moment at 23:30 UTC shows as the next day one hour
    // further east.
    if (operation.createdAt) {
        auto *day = new QLabel(operation.createdAt->toLocalTime().toString(u"dd/MM/yyyy"_s), this);
        day->setObjectName(u"operationCardDate"_s);
        top->addWidget(day);
    }
    column->addLayout(top);

    auto *who = new QHBoxLayout;
    auto *customer = new ElidedLabel(operation.customer ? operation.customer->name : u"Cliente sconosciuto"_s, this);
    customer->setObjectName(u"operationCardCustomer"_s);
    customer->setMinimumWidth(1);
    customer->setStyleSheet(u"font-weight: bold;"_s);
    who->addWidget(customer, 1);
    const QColor kindColour = operation.isBusiness ? QColor(0x3F51B5) : QColor(0x009688);
    QWidget *kind =
        iconTag(operation.isBusiness ? u"Business"_s : u"Privato"_s, kindColour,
                korvanIconPixmap(operation.isBusiness ? KorvanIcon::business : KorvanIcon::person, 14, kindColour),
                u"operationCardKind"_s, this);
    who->addWidget(kind);
    column->addLayout(who);

    // The stretch of 1 gives the spare height to the lines, which keeps the staff and state row at
    // the bottom of a card taller than its content.
    column->addWidget(buildDetails(operation), 1);

    auto *bottom = new QHBoxLayout;
    auto *agent = new QLabel(this);
    agent->setPixmap(
        operationListPixmap(OperationListIcon::supportAgent, 16, KorvanThemeContext::of(this).secondaryText()));
    bottom->addWidget(agent);
    auto *staff = new ElidedLabel(operation.staffDisplayName.value_or(u"Assegnato"_s), this);
    staff->setObjectName(u"operationCardStaff"_s);
    staff->setMinimumWidth(1);
    bottom->addWidget(staff, 1);
    auto *status = new QLabel(operationStatusLabel(operation.status), this);
    status->setObjectName(u"operationCardStatus"_s);
    // The fill is darkened as far as the white letters need to be read.
    const QColor fill = readableOn(operationStatusColour(operation.status), Qt::white);
    status->setStyleSheet(u"QLabel { color: white; background: %1; border-radius: 8px; padding: 2px 8px;"
                          " font-size: 11px; font-weight: bold; }"_s.arg(fill.name()));
    bottom->addWidget(status);
    column->addLayout(bottom);
    followKorvanTheme(*this, [this] { restyle(); });
    restyle();
}

QWidget *OperationCard::buildDetails(const OperationModel &operation)
{
    auto *box = new QWidget(this);
    auto *flow = new FlowLayout(box, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    if (operation.details.isEmpty()) {
        auto *none = new QLabel(u"Nessun dettaglio"_s, box);
        none->setObjectName(u"operationCardNoDetails"_s);
        none->setStyleSheet(u"color: grey; font-style: italic;"_s);
        flow->addWidget(none);
        return box;
    }
    // Each line adds its tag, then a provider and a model if they have a name. They enter the flow
    // as separate widgets, so they may wrap apart from one another.
    for (const OperationDetailModel &detail : operation.details) {
        const QColor colour = detail.type ? operationTypeColour(*detail.type) : kBlueGrey;
        flow->addWidget(
            iconTag(operationDetailTagText(detail), colour, detailIcon(detail, colour), u"operationCardDetail"_s, box));
        if (detail.provider && !detail.provider->name.isEmpty()) {
            flow->addWidget(
                tag(detail.provider->name, detail.provider->displayColor(), u"operationCardProvider"_s, box));
        }
        if (detail.model && !detail.model->name.isEmpty()) {
            auto *model = new QLabel(u"• "_s + detail.model->name, box);
            model->setObjectName(u"operationCardModel"_s);
            flow->addWidget(model);
        }
    }
    return box;
}

// An unselected card gets an empty style sheet, which removes any tint set on the card itself.
void OperationCard::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    if (!m_selected) {
        setStyleSheet(QString());
        return;
    }
    QColor tint = theme.primary();
    tint.setAlphaF(0.15f);
    // The fill must be written with HexArgb, since the plain name() drops the alpha and would give
    // the full primary colour instead of 15% of it. The id selector keeps the border off the child
    // widgets.
    setStyleSheet(u"#operationCard { border: 2px solid %1; background: %2; }"_s.arg(theme.primary().name(),
                                                                                    tint.name(QColor::HexArgb)));
}

void OperationCard::mousePressEvent(QMouseEvent *event)
{
    // The event's own time in milliseconds is kept, not the time of handling, so a busy event loop
    // does not lengthen the press.
    if (event->button() == Qt::LeftButton)
        m_pressedAt = qint64(event->timestamp());
    QFrame::mousePressEvent(event);
}

// A click counts only if the left button went down on the card and is let go within its box;
// dragging out cancels it. The length is judged at the release, without a timer: pressed at 1000,
// a release at 1499 opens the operation and one at 1500 toggles it. While a selection is open both
// toggle.
void OperationCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressedAt < 0 || !rect().contains(event->position().toPoint())) {
        m_pressedAt = -1;
        return QFrame::mouseReleaseEvent(event);
    }
    const bool longPress = qint64(event->timestamp()) - m_pressedAt >= kLongPressMs;
    m_pressedAt = -1;
    // The handler is copied to a local and the press is already reset, so nothing of the card is
    // touched after the call. This matters if a handler deletes the card it was called from.
    const std::function<void()> action = longPress || m_selectionMode ? m_handlers.toggle : m_handlers.open;
    if (action)
        action();
}

void OperationCard::paintEvent(QPaintEvent *event)
{
    // The frame goes first so that the bar lies over its background. Child widgets are painted
    // after their parent.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, kStatusBarWidth, height()), operationStatusColour(m_status));
}

} // namespace korvan
