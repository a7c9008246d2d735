/*
 * Ties each state of an operation to its stored text, its name and its display label through one
 * fixed table. Going from a state to a text indexes the table by the enum's number; going from a
 * text to a state searches the names and falls back to draft.
 */
#include "features/operations/models/operation_status.h"

#include <QDebug>

#include <array>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

struct StatusFacts
{
    OperationStatus status;
    QString value;
    QString name;
    QString label;
};

const std::array<StatusFacts, 5> &facts()
{
    // Rows must follow the enum's declaration order, because the lookups use the number as index:
    // failure is 3, so it has to be the fourth row.
    static const std::array<StatusFacts, 5> all{{
        {OperationStatus::success, u"success"_s, u"success"_s, u"OK"_s},
        {OperationStatus::waitingForAction, u"waiting_for_action"_s, u"waitingForAction"_s, u"In attesa di azione"_s},
        {OperationStatus::waitingForSupport, u"waiting_for_support"_s, u"waitingForSupport"_s,
         u"In attesa di supporto"_s},
        {OperationStatus::failure, u"failure"_s, u"failure"_s, u"KO"_s},
        {OperationStatus::draft, u"draft"_s, u"draft"_s, u"Bozza"_s},
    }};
    return all;
}

} // namespace

const QList<OperationStatus> &allOperationStatuses()
{
    static const QList<OperationStatus> all = [] {
        QList<OperationStatus> statuses;
        for (const StatusFacts &fact : facts())
            statuses.append(fact.status);
        return statuses;
    }();
    return all;
}

QString operationStatusValue(OperationStatus status)
{
    return facts()[static_cast<std::size_t>(status)].value;
}

OperationStatus operationStatusFromString(const std::optional<QString> &value)
{
    if (!value)
        return OperationStatus::draft;
    // "waiting_for_action" becomes "waitingforaction", the same as the lower-cased name
    // "waitingForAction". Spaces are not trimmed.
    const QString wanted = QString(*value).remove(u'_').toLower();
    for (const StatusFacts &fact : facts())
        if (fact.name.toLower() == wanted)
            return fact.status;
    // An empty text also ends here; the log takes at most 40 characters of the value.
    qWarning().noquote() << u"Stato pratica sconosciuto \"%1\": letto come bozza"_s.arg(value->left(40));
    return OperationStatus::draft;
}

QString operationStatusLabel(OperationStatus status)
{
    return facts()[static_cast<std::size_t>(status)].label;
}

} // namespace korvan
