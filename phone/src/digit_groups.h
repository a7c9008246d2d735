#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace korvan::phone {

// A run of digits of a number as typed, with the signs around it that say which part of the number it can be.
struct DigitGroup
{
    QString digits;
    // Alone between "(" and ")".
    bool bracketed = false;
    // A "/" stands between it and the group before.
    bool afterSlash = false;
};

struct DigitGroups
{
    // A "+" before the first digit.
    bool plus = false;
    QList<DigitGroup> groups;
};

// The groups of a number typed with ASCII digits, blanks, dashes and dots between them, a "+" before the first
// digit, brackets around a single group and at most one "/" between two groups. Nothing for any other text: a word
// or a sign beside the number ("int. 2", "ore 9-13", "+ 2") would lend it digits of another one, and a digit of
// another script is no part of a number someone dials here.
[[nodiscard]] std::optional<DigitGroups> readDigitGroups(const QString &typed);

} // namespace korvan::phone
