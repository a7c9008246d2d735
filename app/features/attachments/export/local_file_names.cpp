#include "features/attachments/export/local_file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Characters no file system of ours takes in a name, or that would make the name a path.
bool isRefused(QChar c)
{
    static const QString reserved = u"/\\:*?\"<>|"_s;
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || reserved.contains(c);
}

// "Fattura (2).pdf" for the second "Fattura.pdf" of one batch.
QString numbered(const QString &name, int number)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    const QString withNumber = u"%1 (%2)"_s.arg(base).arg(number);
    return suffix.isEmpty() ? withNumber : withNumber + u'.' + suffix;
}

} // namespace

QString safeLocalFileName(const QString &name)
{
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name)
        if (!isRefused(c))
            kept.append(c);
    // ".." only climbs as a whole segment, but a run of dots is never a useful name either: fold each into one.
    while (kept.contains(u".."_s))
        kept.replace(u".."_s, u"."_s);
    kept = kept.trimmed();
    // Windows drops trailing dots and spaces, and a leading dot hides the file: neither is asked for.
    while (kept.startsWith(u'.'))
        kept.remove(0, 1);
    while (kept.endsWith(u'.') || kept.endsWith(u' '))
        kept.chop(1);
    return kept.isEmpty() ? u"file"_s : kept;
}

QString downloadFileName(const QString &name, const QString &extension)
{
    const QString ext = extension.toLower().remove(u'.');
    if (ext.isEmpty() || name.toLower().endsWith(u'.' + ext))
        return name;
    return name + u'.' + ext;
}

QString pathInsideFolder(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(safeLocalFileName(name));
}

QString writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return u"impossibile scrivere %1 (%2)"_s.arg(path, file.errorString());
    return {};
}

WrittenFiles writeFilesIntoFolder(const QString &folder, const std::vector<FileToWrite> &files)
{
    WrittenFiles written;
    QSet<QString> taken;
    for (const FileToWrite &file : files) {
        const QString safe = safeLocalFileName(file.name);
        QString name = safe;
        for (int number = 2; taken.contains(name.toLower()); ++number)
            name = numbered(safe, number);
        taken.insert(name.toLower());
        const QString path = QDir(folder).filePath(name);
        if (QString error = writeWholeFile(path, file.bytes); !error.isEmpty()) {
            written.error = std::move(error);
            return written;
        }
        written.paths << path;
    }
    return written;
}

} // namespace korvan
