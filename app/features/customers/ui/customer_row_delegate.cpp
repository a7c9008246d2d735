#include "features/customers/ui/customer_row_delegate.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/initial_avatar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kIconSize = 18;
constexpr int kRightMargin = 4;
constexpr int kTextGap = 8;
constexpr int kPadding = 8;
constexpr int kAvatarSize = 40;
constexpr int kAvatarGap = 12;
constexpr int kLineGap = 2;
constexpr int kContactIcon = 14;
constexpr int kContactIconGap = 4;
const QString kSeparator = u" - "_s;

QStyle *styleOf(const QWidget *view)
{
    return view ? view->style() : QApplication::style();
}

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// Draws the pieces from the left of `line`, each icon before its text; the piece that reaches the end of the
// line is cut with an ellipsis and the rest left out.
void drawContactLine(QPainter &painter, const std::vector<ContactPiece> &pieces, const QRect &line,
                     const QColor &colour)
{
    const QFontMetrics metrics(painter.font());
    int x = line.left();
    for (std::size_t i = 0; i < pieces.size() && x < line.right(); ++i) {
        if (i > 0) {
            painter.drawText(QRect(x, line.top(), line.right() - x + 1, line.height()), Qt::AlignVCenter, kSeparator);
            x += metrics.horizontalAdvance(kSeparator);
        }
        if (x + kContactIcon > line.right())
            break;
        const QRect icon(x, line.top() + (line.height() - kContactIcon) / 2, kContactIcon, kContactIcon);
        korvanIcon(pieces[i].icon, colour, kContactIcon).paint(&painter, icon);
        x += kContactIcon + kContactIconGap;
        const int room = line.right() - x + 1;
        const QString shown = metrics.elidedText(pieces[i].text, Qt::ElideRight, std::max(0, room));
        painter.drawText(QRect(x, line.top(), std::max(0, room), line.height()), Qt::AlignVCenter, shown);
        x += metrics.horizontalAdvance(shown);
        if (shown != pieces[i].text)
            break;
    }
}

} // namespace

QString customerInitial(const CustomerModel &customer)
{
    return customer.name.isEmpty() ? u"?"_s : customer.name.left(1).toUpper();
}

std::vector<ContactPiece> customerContactPieces(const CustomerModel &customer)
{
    std::vector<ContactPiece> pieces{{KorvanIcon::phone, customer.phoneNumber}};
    if (!customer.email.isEmpty())
        pieces.push_back({KorvanIcon::email, customer.email});
    if (!customer.files().isEmpty())
        pieces.push_back({KorvanIcon::attachFile, u"%1 doc"_s.arg(customer.files().size())});
    return pieces;
}

CustomerRowDelegate::CustomerRowDelegate(const RecordTableModel<CustomerModel> *rows, QObject *parent)
    : PaintedButtonsDelegate(parent), m_rows(rows)
{
}

QStyleOptionToolButton CustomerRowDelegate::editButtonOption(const QRect &rowRect, const QWidget *view)
{
    QStyleOptionToolButton button = paintedToolButton(view, QIcon(), kIconSize, false);
    button.rect.moveTopLeft(QPoint(rowRect.right() - kRightMargin - button.rect.width() + 1,
                                   rowRect.top() + (rowRect.height() - button.rect.height()) / 2));
    return button;
}

std::vector<PaintedButton> CustomerRowDelegate::buttons(const QRect &rowRect, const QModelIndex &,
                                                        const QWidget *view) const
{
    return {
        PaintedButton{.rect = editButtonRect(rowRect, view), .toolTip = u"Modifica"_s, .name = u"customerRowEdit"_s}};
}

QRect CustomerRowDelegate::editButtonRect(const QRect &rowRect, const QWidget *view)
{
    return editButtonOption(rowRect, view).rect;
}

void CustomerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row the holder no longer has (its new list still on its way to the view) reads as nothing.
    if (!index.data().isValid())
        return;
    const CustomerModel &customer = m_rows->record(index.row());
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text.clear();
    // The row's background as the style draws an item's: lit under the pointer, filled when selected.
    styleOf(option.widget)->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, option.widget);
    QStyleOptionToolButton button = editButtonOption(option.rect, option.widget);

    painter->save();
    const KorvanThemeContext theme = KorvanThemeContext::of(option.widget);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect avatar(option.rect.left() + kPadding, option.rect.top() + (option.rect.height() - kAvatarSize) / 2,
                       kAvatarSize, kAvatarSize);
    paintInitialAvatar(*painter, avatar, customerInitial(customer), theme.primary(), theme.theme().scheme.onPrimary);

    const int left = avatar.right() + 1 + kAvatarGap;
    const int right = button.rect.left() - kTextGap;
    const QFont bold = boldOf(option.font);
    const QFontMetrics nameMetrics(bold);
    const QFontMetrics lineMetrics(option.font);
    const int textHeight = nameMetrics.height() + kLineGap + lineMetrics.height();
    const int top = option.rect.top() + (option.rect.height() - textHeight) / 2;
    // A selected row keeps its texts on the selection's pale tint, where the highlight's white would not read.
    const QColor text = selected ? theme.theme().listTile.selectedColor : option.palette.color(QPalette::Text);
    const QColor muted = theme.roles().mutedText;
    painter->setFont(bold);
    painter->setPen(text);
    const QRect name(left, top, std::max(0, right - left), nameMetrics.height());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(customer.name, Qt::ElideRight, name.width()));
    painter->setFont(option.font);
    painter->setPen(muted);
    drawContactLine(*painter, customerContactPieces(customer),
                    QRect(left, name.bottom() + 1 + kLineGap, std::max(0, right - left), lineMetrics.height()), muted);
    painter->restore();

    button.icon = korvanIcon(KorvanIcon::edit, button.palette.color(QPalette::Text), kIconSize);
    drawPaintedToolButton(painter, button, option);
}

QSize CustomerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // As wide as the button only: the list gives every row its own width, and the texts are cut to what is
    // left beside the button. As high as the avatar or the two lines, whichever is higher, and the button.
    const int lines = QFontMetrics(boldOf(option.font)).height() + kLineGap + QFontMetrics(option.font).height();
    const QSize button = editButtonRect(QRect(0, 0, 1, 1), option.widget).size();
    return QSize(button.width() + 2 * kRightMargin,
                 std::max({kAvatarSize, lines, button.height(), kContactIcon}) + 2 * kPadding);
}

void CustomerRowDelegate::buttonClicked(const QModelIndex &index, const PaintedButton &)
{
    Q_EMIT editRequested(index);
}

void CustomerRowDelegate::rowClicked(const QModelIndex &index, QPoint)
{
    Q_EMIT openRequested(index);
}

} // namespace korvan
