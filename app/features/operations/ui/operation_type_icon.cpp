/*
 * Maps a line's category, and for some lines its sub-type, to a glyph. The pixmap and icon
 * functions both draw what operationTypeGlyph returns, so a category changed there changes in
 * both. operationLineGlyph is separate and returns a glyph only when a line should override its
 * category's.
 */
#include "features/operations/ui/operation_type_icon.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The switch has no default, so a compiler that checks enum switches can point out a category
// added without a glyph. altro leaves the switch and takes the final return.
KorvanIcon operationTypeGlyph(OperationType type)
{
    switch (type) {
    case OperationType::al:
        return KorvanIcon::simCard;
    case OperationType::mnp:
        return KorvanIcon::phoneForwarded;
    case OperationType::nip:
        return KorvanIcon::plug;
    case OperationType::unica:
        return KorvanIcon::linkedRings;
    case OperationType::fwa:
        return KorvanIcon::router;
    case OperationType::telepass:
        return KorvanIcon::directionsCar;
    case OperationType::energy:
        return KorvanIcon::bolt;
    case OperationType::fin:
        return KorvanIcon::euro;
    case OperationType::entertainment:
        return KorvanIcon::tv;
    case OperationType::cb:
        return KorvanIcon::people;
    case OperationType::upselling:
        return KorvanIcon::trendingUp;
    case OperationType::business:
        return KorvanIcon::business;
    case OperationType::ricontatto:
        return KorvanIcon::phoneCallback;
    case OperationType::altro:
        break;
    }
    return KorvanIcon::moreHoriz;
}

QPixmap operationTypePixmap(OperationType type, int size, const QColor &colour)
{
    return korvanIconPixmap(operationTypeGlyph(type), size, colour);
}

QIcon operationTypeIcon(OperationType type, const QColor &colour, int size)
{
    return korvanIcon(operationTypeGlyph(type), colour, size);
}

std::optional<KorvanIcon> operationLineGlyph(const OperationDetailModel &line)
{
    // Must come first: the tests below dereference the type.
    if (!line.type)
        return KorvanIcon::build;
    // Lower case lets "Luce" match "luce". A missing sub-type becomes an empty string and matches
    // none of the names below.
    const QString subType = line.subType.value_or(QString()).toLower();
    if (*line.type == OperationType::energy && subType == u"luce"_s)
        return KorvanIcon::bolt;
    if (*line.type == OperationType::energy && subType == u"gas"_s)
        return KorvanIcon::flame;
    if (*line.type == OperationType::entertainment && subType == u"calcio"_s)
        return KorvanIcon::football;
    return std::nullopt;
}

} // namespace korvan
