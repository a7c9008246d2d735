/*
 * Parses KEY=VALUE files into a hash and layers two of them into one stack folder's settings.
 * readStackSettings calls readEnvFile for each file and filters the first result before the second
 * is laid over it. Either file may be absent, but a malformed line in either throws, so a caller
 * never gets a partial result.
 */
#include "stack_settings/stack_settings.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <stdexcept>

namespace korvan::stack {

namespace {

// Letters, digits and '_', not led by a digit: a name the shell and the stack scripts take as one.
bool isSettingKey(QByteArrayView key)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    return !key.isEmpty() && letter(key.front()) &&
           std::all_of(key.begin(), key.end(), [&letter](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// A blank line, or a comment: its first character besides blanks and tabs is '#'.
bool setsNothing(QByteArrayView line)
{
    const auto text = std::find_if(line.begin(), line.end(), [](char c) { return c != ' ' && c != '\t'; });
    return text == line.end() || *text == '#';
}

} // namespace

QHash<QString, QString> readEnvFile(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QByteArrayView line = lines.at(index);
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the first '=' splits: "A=b=c" sets A to "b=c", while "A =b" is refused for the
        // blank in its key.
        const qsizetype equals = line.indexOf('=');
        const bool setting = equals >= 0 && isSettingKey(line.first(equals));
        // The NUL check comes first so that it holds for comments and values too.
        if (line.contains('\0') || (!setting && !setsNothing(line)))
            throw std::runtime_error(QStringLiteral("%1, line %2: not a setting; write KEY=VALUE (the key of letters, "
                                                    "digits and _, the = right after it) or a # comment")
                                         .arg(path)
                                         .arg(index + 1)
                                         .toStdString());
        if (setting)
            values.insert(QString::fromLatin1(line.first(equals)), QString::fromUtf8(line.sliced(equals + 1)));
    }
    return values;
}

QHash<QString, QString> readStackSettings(const QString &stackDir)
{
    QHash<QString, QString> values = readEnvFile(QDir(stackDir).filePath(QStringLiteral("stack.env")));
    // This must come before secrets.env is merged; afterwards it would remove the credentials that
    // file supplies.
    for (const QString &key : {QStringLiteral("KORVAN_WHATSAPP_API_TOKEN"), QStringLiteral("KORVAN_SMTP_PASSWORD")})
        values.remove(key);
    // Inserting a whole hash overwrites keys already present, which is what lets secrets.env win.
    values.insert(readEnvFile(QDir(stackDir).filePath(QStringLiteral("secrets.env"))));
    return values;
}

} // namespace korvan::stack
