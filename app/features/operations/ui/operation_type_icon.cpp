#include "features/operations/ui/operation_type_icon.h"

namespace korvan {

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

} // namespace korvan
