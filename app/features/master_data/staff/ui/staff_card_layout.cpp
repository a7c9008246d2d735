/*
 * Works out where each part of a staff card goes and which texts it shows, without painting
 * anything. Widths are settled first, from the outer margin inwards, because the heights of
 * wrapped texts depend on them. The heights of the lines are then gathered, stretched to fill the
 * row, and handed out from top to bottom as rectangles. The result rests on the arguments and
 * fixed sizes alone, so callers who pass the same values for painting and for finding clicks get
 * the same places.
 */
#include "features/master_data/staff/ui/staff_card_layout.h"

#include <QFontMetrics>

#include <algorithm>
#include <vector>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// These paddings, gaps and badge sizes match those the StaffCard widget sets on its layouts and
// style sheet. Changing them here alone makes the two kinds of card differ.
constexpr int kLeftPadding = 12;
constexpr int kRightPadding = 8;
constexpr int kTopPadding = 10;
constexpr int kAvatarSize = 40;
constexpr int kColumnGap = 12;
constexpr int kLineGap = 2;
constexpr int kInactiveBorder = 1;
constexpr int kBadgePixelSize = 10;
constexpr int kBadgeHorizontalPadding = 6;
constexpr int kBadgeVerticalPadding = 1;

// The very tall box leaves the height free, so just the width limits the text. Empty text still
// takes one line, and a width of 0 is raised to 1.
int wrappedHeight(const QFontMetrics &metrics, const QString &text, int width)
{
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::AlignLeft | Qt::TextWordWrap, text);
    return std::max(bounds.height(), metrics.height());
}

} // namespace

StaffCardLayout layOutStaffCard(const StaffMemberModel &member, int width, const StaffCardMetrics &metrics)
{
    StaffCardLayout card;
    card.nameFont = metrics.font;
    card.nameFont.setBold(true);
    card.badgeFont = metrics.font;
    card.badgeFont.setPixelSize(kBadgePixelSize);
    const QFontMetrics line(metrics.font);
    const QFontMetrics bold(card.nameFont);

    // An inactive card's border sits inside its margin and pushes its content in by its width.
    const int border = member.isActive ? 0 : kInactiveBorder;
    const int inset = metrics.cardMargin + border;
    const int left = inset + kLeftPadding;
    const int top = inset + kTopPadding;
    const int right = width - inset - kRightPadding; // one past the content
    // For an active member with a margin of 4 and a width of 400, left is 16 and right is 388, so
    // the text starts at 16 + 40 + 12 = 68. A button 24 wide ends it at 388 - 24 - 12 = 352, which
    // leaves 284.
    const int textLeft = left + kAvatarSize + kColumnGap;
    const int textRight = metrics.menuButton ? right - metrics.menuButton->width() - kColumnGap : right;
    const int textWidth = std::max(textRight - textLeft, 0);

    int badgeWidth = 0;
    int badgeHeight = 0;
    if (!member.isActive) {
        // Measured as a padded label measures its text, with the indent of one "x" that such a label keeps.
        const QFontMetrics badge(card.badgeFont);
        const QRect text = badge.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, kInactiveBadgeText);
        badgeWidth = text.width() + badge.horizontalAdvance(u'x') + 2 * kBadgeHorizontalPadding;
        badgeHeight = text.height() + 2 * kBadgeVerticalPadding;
    }
    // The badge takes its room from the name alone; the lines below keep the full text width.
    const int nameWidth = std::max(textWidth - (badgeWidth ? badgeWidth + kLineGap : 0), 0);
    const int titleHeight = std::max(wrappedHeight(bold, member.name, nameWidth), badgeHeight);

    const QString email = member.email.value_or(QString()).trimmed().isEmpty() ? QString() : *member.email;
    const QString phone = member.phoneNumber.value_or(QString()).trimmed();
    card.phoneText = phone.isEmpty() ? u"Nessun telefono"_s : phone;
    if (const QString job = member.jobTitle.value_or(QString()).trimmed(); !job.isEmpty())
        card.jobTitleText = u"Qualifica: "_s + job;

    // The column's lines, top to bottom; a column shorter than the avatar or the button shares the room
    // left among its lines, each keeping its text in its middle.
    std::vector<int> heights{titleHeight};
    if (!email.isEmpty())
        heights.push_back(line.height());
    heights.push_back(wrappedHeight(line, card.phoneText, textWidth));
    if (!card.jobTitleText.isEmpty())
        heights.push_back(wrappedHeight(line, card.jobTitleText, textWidth));
    int column = kLineGap * int(heights.size() - 1);
    for (const int height : heights)
        column += height;
    const int rowHeight = std::max({column, kAvatarSize, metrics.menuButton ? metrics.menuButton->height() : 0});
    const int spare = rowHeight - column;
    // Whole shares go to each line and the remainder, one unit each, to the last ones. Lines of 17
    // and 14 with the gap of 2 make 33, so 7 are spare beside an avatar of 40: the lines become 20
    // and 18, and 20 + 2 + 18 = 40. There are at least two lines, title and phone, so the division
    // has no zero.
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] += spare / int(heights.size()) + (int(heights.size() - i) <= spare % int(heights.size()) ? 1 : 0);

    card.avatar = QRect(left, top, kAvatarSize, kAvatarSize);
    if (metrics.menuButton)
        card.menu = QRect(QPoint(right - metrics.menuButton->width(), top), *metrics.menuButton);
    std::size_t next = 0;
    int y = top;
    // Each call uses up the next height, so the calls must follow the order and the conditions in
    // which the heights were gathered. A line added above needs its call here.
    const auto place = [&] {
        const QRect rect(textLeft, y, textWidth, heights[next]);
        y += heights[next++] + kLineGap;
        return rect;
    };
    const QRect title = place();
    card.name = QRect(title.left(), title.top(), nameWidth, title.height());
    // QRect::right() is the last column inside, hence the + 1 to set the badge flush with the
    // title's end.
    if (badgeWidth)
        card.badge = QRect(title.right() + 1 - badgeWidth, title.top() + (title.height() - badgeHeight) / 2, badgeWidth,
                           badgeHeight);
    if (!email.isEmpty()) {
        card.email = place();
        card.shownEmail = line.elidedText(email, Qt::ElideRight, std::max(textWidth, 1));
    }
    card.phone = place();
    if (!card.jobTitleText.isEmpty())
        card.jobTitle = place();

    // With a row height of 60 and an inset of 4 the card is 60 + 2 * 14 = 88 high, and a margin of
    // 4 leaves a face of 80.
    card.height = rowHeight + 2 * (inset + kTopPadding);
    card.frame = QRect(metrics.cardMargin, metrics.cardMargin, width - 2 * metrics.cardMargin,
                       card.height - 2 * metrics.cardMargin);
    return card;
}

} // namespace korvan
