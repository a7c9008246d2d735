/*
 * Tidies names for display and splits file names at their last full stop. The name path
 * lower-cases the whole text first, then gives each word its capitals, and the brand checks rely
 * on that lower-casing.
 */
#include "core/utils/string_extensions.h"

#include <QStringList>

namespace korvan {

namespace {

[[nodiscard]] bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

[[nodiscard]] QString replaceFirst(QString word, QLatin1StringView from, QLatin1StringView to)
{
    const qsizetype at = word.indexOf(from);
    return at < 0 ? word : word.replace(at, from.size(), to);
}

// Expects a lower-case word. The brand may sit anywhere in it: "(ipad)" becomes "(iPad)", where
// raising the first character would change nothing.
[[nodiscard]] QString formatWord(const QString &word)
{
    if (word.contains(QLatin1StringView("iphone")) || word.contains(QLatin1StringView("ipad")))
        return replaceFirst(word, QLatin1StringView("ip"), QLatin1StringView("iP"));
    if (word.contains(QLatin1StringView("imac")))
        return replaceFirst(word, QLatin1StringView("im"), QLatin1StringView("iM"));
    return word.left(1).toUpper() + word.mid(1);
}

} // namespace

QString myFormat(const QString &text)
{
    if (isBlank(text))
        return {};
    // Only blanks separate words: a tab inside a name stays part of its word.
    const QStringList words = text.trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList formatted;
    formatted.reserve(words.size());
    for (const QString &word : words)
        formatted.append(formatWord(word));
    // Runs of blanks shrink to one: "  mario   ROSSI " gives "Mario Rossi".
    return formatted.join(QLatin1Char(' '));
}

QString fileExtension(const QString &text)
{
    if (isBlank(text))
        return {};
    // Only the last full stop counts: "scan.tar.GZ" gives "gz" here and "scan.tar" from
    // fileNameWithoutExtension. A full stop at the end gives an empty extension.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1).toLower();
}

QString fileNameWithoutExtension(const QString &text)
{
    if (isBlank(text))
        return {};
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

} // namespace korvan
