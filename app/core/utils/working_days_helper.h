#pragma once

#include <QDate>
#include <QString>

#include <array>

namespace korvan {

// The fixed-date national holidays of Italy; Easter Monday is the only movable one.
enum class ItalianHoliday {
    capodanno,
    epifania,
    liberazione,
    lavoro,
    repubblica,
    ferragosto,
    ognissanti,
    immacolata,
    natale,
    santoStefano,
};

struct ItalianHolidayDate
{
    ItalianHoliday holiday;
    int day;
    int month;
    const char *label;
};

inline constexpr std::array<ItalianHolidayDate, 10> kItalianHolidays{{
    {ItalianHoliday::capodanno, 1, 1, "Capodanno"},
    {ItalianHoliday::epifania, 6, 1, "Epifania"},
    {ItalianHoliday::liberazione, 25, 4, "Festa della Liberazione"},
    {ItalianHoliday::lavoro, 1, 5, "Festa dei Lavoratori"},
    {ItalianHoliday::repubblica, 2, 6, "Festa della Repubblica"},
    {ItalianHoliday::ferragosto, 15, 8, "Ferragosto"},
    {ItalianHoliday::ognissanti, 1, 11, "Tutti i Santi"},
    {ItalianHoliday::immacolata, 8, 12, "Immacolata Concezione"},
    {ItalianHoliday::natale, 25, 12, "Natale"},
    {ItalianHoliday::santoStefano, 26, 12, "Santo Stefano"},
}};

[[nodiscard]] QString italianHolidayLabel(ItalianHoliday holiday);

struct WorkingDaysPeriod
{
    int elapsed = 0;
    int remaining = 0;
    int total = 0;

    bool operator==(const WorkingDaysPeriod &) const = default;
};

// Working days of an Italian shop: every day but Sunday that is not a national holiday (Saturday works).
// Callers holding date-times pass their calendar date as it reads in its own time zone (QDateTime::date()).
class WorkingDaysHelper final
{
public:
    WorkingDaysHelper() = delete;

    [[nodiscard]] static bool isWorkingDay(QDate date);
    [[nodiscard]] static QDate calculateEasterMonday(int year);
    // Both ends included; 0 when the start is later than the end.
    [[nodiscard]] static int countWorkingDays(QDate start, QDate end);
    // Within the period the reference day counts both as elapsed and as remaining.
    [[nodiscard]] static WorkingDaysPeriod calculateWorkingDaysPeriod(QDate start, QDate end, QDate reference);
};

} // namespace korvan
