/*
 * Holds the fixed facts of each operation category (stored text, labels, colour) in one table and
 * answers lookups from it. Going from a category to a fact indexes the table by the enum's number;
 * going from a stored text to a category searches it without regard to case. The list of
 * categories is built once from the same table, so pickers follow the row order.
 */
#include "features/operations/models/operation_type.h"

#include <QList>

#include <array>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TypeFacts
{
    OperationType type;
    QString value;
    QString label;
    QString shortLabel;
    // Alpha comes first, then red, green and blue. Two categories may share a colour, as telepass
    // and ricontatto do, so a colour does not identify a category.
    QRgb colour;
};

// The colours are the Material palette's primary shades (the red one its accent), so that a category
// keeps the colour the shop staff already know it by.
const std::array<TypeFacts, 14> &facts()
{
    // Rows must stand in the enum's declaration order: nip is 2, so its facts are the third row. A
    // row out of place would give a category another one's text, which would then be stored.
    static const std::array<TypeFacts, 14> all{{
        {OperationType::al, u"AL"_s, u"Attivazione Linea"_s, u"AL"_s, 0xff2196f3},
        {OperationType::mnp, u"MNP"_s, u"Portabilità"_s, u"MNP"_s, 0xff3f51b5},
        {OperationType::nip, u"NIP"_s, u"Nuovo Impianto"_s, u"NIP"_s, 0xff00bcd4},
        {OperationType::unica, u"UNICA"_s, u"Nerox Unica / Convergenza"_s, u"UNICA"_s, 0xffff9800},
        {OperationType::fwa, u"FWA"_s, u"Fixed Wireless Access"_s, u"FWA"_s, 0xff009688},
        {OperationType::telepass, u"TELEPASS"_s, u"Telepass"_s, u"Telepass"_s, 0xffffc107},
        {OperationType::energy, u"Energy"_s, u"Energia Luce & Gas"_s, u"Energy"_s, 0xff4caf50},
        {OperationType::fin, u"Fin"_s, u"Finanziamento"_s, u"Fin"_s, 0xff9c27b0},
        {OperationType::entertainment, u"Entertainment"_s, u"Contenuti & Intrattenimento"_s, u"Entertainment"_s,
         0xffff5252},
        {OperationType::cb, u"CB"_s, u"Customer Base"_s, u"CB"_s, 0xffff5722},
        {OperationType::upselling, u"Upselling"_s, u"Upselling / Cambio Offerta"_s, u"Upselling"_s, 0xff673ab7},
        {OperationType::business, u"Business"_s, u"Servizio Business"_s, u"Business"_s, 0xff607d8b},
        {OperationType::ricontatto, u"Ricontatto"_s, u"Ricontatto / Scadenza"_s, u"Ricontatto"_s, 0xffffc107},
        {OperationType::altro, u"Altro"_s, u"Altro Servizio"_s, u"Altro"_s, 0xff9e9e9e},
    }};
    return all;
}

const TypeFacts &factsOf(OperationType type)
{
    return facts()[static_cast<std::size_t>(type)];
}

} // namespace

const QList<OperationType> &allOperationTypes()
{
    static const QList<OperationType> all = [] {
        QList<OperationType> types;
        for (const TypeFacts &fact : facts())
            types.append(fact.type);
        return types;
    }();
    return all;
}

QString operationTypeValue(OperationType type)
{
    return factsOf(type).value;
}

std::optional<OperationType> operationTypeFromValue(const std::optional<QString> &value)
{
    // Absent and blank both end as an empty text here; " mnp " becomes "mnp" and matches the row
    // of "MNP".
    const QString wanted = value.value_or(QString()).trimmed().toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const TypeFacts &fact : facts())
        // Each stored text, lower-cased, is also the category's name.
        if (fact.value.toLower() == wanted)
            return fact.type;
    return OperationType::altro;
}

QString operationTypeLabel(OperationType type)
{
    return factsOf(type).label;
}

QString operationTypeShortLabel(OperationType type)
{
    return factsOf(type).shortLabel;
}

QColor operationTypeColour(OperationType type)
{
    // The alpha byte is kept, so a table colour without its leading ff would come out transparent.
    return QColor::fromRgba(factsOf(type).colour);
}

} // namespace korvan
