#include "features/operations/ui/operation_type_icon.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The categories the common icons already picture.
std::optional<KorvanIcon> commonIcon(OperationType type)
{
    switch (type) {
    case OperationType::mnp:
        return KorvanIcon::phoneForwarded;
    case OperationType::energy:
        return KorvanIcon::bolt;
    case OperationType::cb:
        return KorvanIcon::people;
    case OperationType::business:
        return KorvanIcon::business;
    default:
        return std::nullopt;
    }
}

// Outlines of our own for the rest, on the common 24 by 24 grid.
QString outline(OperationType type)
{
    switch (type) {
    case OperationType::al: // a SIM card
        return u"<path d='M7 2h7l5 5v15H7z' fill='none' stroke='C' stroke-width='2'/>"
               "<rect x='10' y='11' width='6' height='7' rx='1' fill='none' stroke='C' stroke-width='1.6'/>"_s;
    case OperationType::nip: // a plug
        return u"<path d='M9 2v5M15 2v5M6 7h12v4a6 6 0 0 1-12 0zM12 17v5' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case OperationType::unica: // two joined rings
        return u"<circle cx='9' cy='12' r='5' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='15' cy='12' r='5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case OperationType::fwa: // a router with its waves
        return u"<rect x='3' y='14' width='18' height='6' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M12 14v-4M8 7a6 6 0 0 1 8 0M5.5 4.5a9.5 9.5 0 0 1 13 0' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case OperationType::telepass: // a car
        return u"<path d='M4 16v-4l2-5h12l2 5v4zM4 16v3h3v-3M17 16v3h3v-3M4 12h16' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    case OperationType::fin: // the euro sign
        return u"<path d='M18 6a7 7 0 1 0 0 12M4 10h10M4 14h10' fill='none' stroke='C' stroke-width='2'/>"_s;
    case OperationType::entertainment: // a screen
        return u"<rect x='2' y='5' width='20' height='13' rx='1' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M8 21h8' stroke='C' stroke-width='2'/><path d='M10 9v6l5-3z' fill='C'/>"_s;
    case OperationType::upselling: // a rising line
        return u"<path d='M3 17l6-6 4 4 8-8M15 7h6v6' fill='none' stroke='C' stroke-width='2'/>"_s;
    case OperationType::ricontatto: // a phone with a return arrow
        return u"<path d='M5 3h4l2 5-2.5 1.5a11 11 0 0 0 6 6L16 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 5a2 2 0 0 1 2-2z' "
               "fill='none' stroke='C' stroke-width='2'/><path d='M21 3l-6 6M15 4v5h5' fill='none' stroke='C' "
               "stroke-width='2'/>"_s;
    default: // three dots
        return u"<circle cx='5' cy='12' r='2' fill='C'/><circle cx='12' cy='12' r='2' fill='C'/>"
               "<circle cx='19' cy='12' r='2' fill='C'/>"_s;
    }
}

} // namespace

QPixmap operationTypePixmap(OperationType type, int size, const QColor &colour)
{
    if (const auto common = commonIcon(type))
        return korvanIconPixmap(*common, size, colour);
    return outlinePixmap(outline(type), size, colour);
}

QIcon operationTypeIcon(OperationType type, const QColor &colour, int size)
{
    return QIcon(operationTypePixmap(type, size, colour));
}

std::optional<KorvanIcon> operationLineGlyph(const OperationDetailModel &line)
{
    if (!line.type)
        return KorvanIcon::build;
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
