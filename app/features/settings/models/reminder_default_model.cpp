/*
 * Maps a reminder rule to its table columns and puts its lead time into Italian words.
 */
#include "features/settings/models/reminder_default_model.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<ReminderDefaultModel> &ReminderDefaultModel::columns()
{
    using R = ReminderDefaultModel;
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // program.
    static const Columns<R> list{
        column::id(&R::id),
        column::requiredText(u"company_id"_s, &R::companyId),
        column::requiredText(u"staff_id"_s, &R::staffId),
        column::requiredInteger(u"minutes_before"_s, &R::minutesBefore),
        column::requiredText(u"channel"_s, &R::channel),
    };
    return list;
}

QString friendlyTime(qint64 minutesBefore)
{
    constexpr qint64 hour = 60;
    constexpr qint64 day = 24 * hour;
    // The exact tests for 60 and 1440 pick the singular wording. Elsewhere integer division drops
    // the rest: 150 / 60 gives "2 ore prima" and 3000 / 1440 gives "2 giorni prima".
    if (minutesBefore < hour)
        return QString::number(minutesBefore) + u" minuti prima"_s;
    if (minutesBefore == hour)
        return u"1 ora prima"_s;
    if (minutesBefore < day)
        return QString::number(minutesBefore / hour) + u" ore prima"_s;
    if (minutesBefore == day)
        return u"1 giorno prima"_s;
    return QString::number(minutesBefore / day) + u" giorni prima"_s;
}

} // namespace korvan
