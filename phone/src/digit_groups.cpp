/*
 * Splits a typed number into runs of digits in one pass. Brackets and a slash are held as state
 * until the next digit opens a group, which records them; a sign out of place rejects the whole
 * text.
 */
#include "digit_groups.h"

namespace korvan::phone {

namespace {

// The blanks and signs people put between the groups of a number, which say nothing about its digits.
bool plainSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'.';
}

} // namespace

std::optional<DigitGroups> readDigitGroups(const QString &typed)
{
    DigitGroups read;
    bool inGroup = false;
    bool inBracket = false;
    bool bracketHoldsGroup = false;
    bool slash = false;
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9') {
            if (!inGroup) {
                // A second group inside one bracket, as in "(06 12)", is refused.
                if (bracketHoldsGroup)
                    return std::nullopt;
                read.groups.append(DigitGroup{{}, inBracket, slash});
                bracketHoldsGroup = inBracket;
                slash = false;
                inGroup = true;
            }
            read.groups.last().digits.append(c);
            continue;
        }
        inGroup = false;
        if (c == u'+' && !read.plus && read.groups.isEmpty())
            read.plus = true;
        else if (c == u'(' && !inBracket)
            inBracket = true;
        else if (c == u')' && bracketHoldsGroup)
            inBracket = bracketHoldsGroup = false;
        else if (c == u'/' && !inBracket && !slash && !read.groups.isEmpty())
            slash = true;
        else if (!plainSeparator(c))
            return std::nullopt;
    }
    // Refuses a bracket left open and a slash with no digits after it, as in "06/".
    if (inBracket || slash)
        return std::nullopt;
    // Blank text gets here with no groups, so callers must check for that.
    return read;
}

} // namespace korvan::phone
