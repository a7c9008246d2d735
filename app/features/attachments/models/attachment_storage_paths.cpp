/*
 * Builds the object keys files are stored under and picks the content type they are served with. A
 * new upload gets a key from checked ids, the parent type's name and a time-stamped, sanitised
 * file name. A rotated copy reuses the old key's folder and swaps the stamp, so it lands beside
 * the old object under a new key.
 */
#include "features/attachments/models/attachment_storage_paths.h"

#include "core/data/app_exception.h"

#include <QHash>
#include <QRegularExpression>

namespace korvan::AttachmentPaths {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isUnsafeSegment(const QString &segment)
{
    // Either slash would add a level to the key, and a dot segment could be read as a step between
    // folders, so an id holding one is refused rather than repaired.
    return segment.isEmpty() || segment == u"."_s || segment == u".."_s || segment.contains(u'/') ||
           segment.contains(u'\\');
}

QString checkedSegment(const QString &segment)
{
    if (isUnsafeSegment(segment))
        throw AppException(u"Percorso del file non valido."_s);
    return segment;
}

} // namespace

QString sanitizeFileName(const QString &fileName)
{
    // The ASCII sense of "[^\w\s\.-]": a letter with an accent is removed, not kept as a word character.
    QString kept;
    kept.reserve(fileName.size());
    for (const QChar c : fileName) {
        const char16_t u = c.unicode();
        const bool asciiWord =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        // The range from tab to carriage return also takes in line feed, vertical tab and form
        // feed.
        const bool asciiSpace = u == u' ' || (u >= u'\t' && u <= u'\r');
        if (asciiWord || asciiSpace || u == u'.' || u == u'-')
            kept.append(c);
    }
    // Only the blank is replaced; a tab or line break kept above stays as it is. "Foto è 1.jpg"
    // loses the accented letter and becomes "Foto__1.jpg", one underscore for each blank around
    // it.
    return kept.replace(u' ', u'_');
}

QString uploadPath(const QString &companyId, AttachmentParentType type, const QString &parentId, qint64 milliseconds,
                   const QString &fileName)
{
    // The stamp comes first, so even a name sanitised to nothing gives a non-empty segment such as
    // "1700_".
    const QString file = QString::number(milliseconds) + u'_' + sanitizeFileName(fileName);
    return QStringList{checkedSegment(companyId), parentTypeName(type), checkedSegment(parentId), checkedSegment(file)}
        .join(u'/');
}

QString rotatedPath(const QString &oldPath, qint64 milliseconds)
{
    // Without dropping the old stamp, the name would grow with each rotation. At 1800,
    // "c1/ticket/t9/1700_foto.jpg" becomes "c1/ticket/t9/1800_foto.jpg"; just the first run of
    // digits and its underscore go.
    static const QRegularExpression leadingStamp(u"^\\d+_"_s);
    const qsizetype slash = oldPath.lastIndexOf(u'/');
    QString filePart = slash < 0 ? oldPath : oldPath.mid(slash + 1);
    filePart.remove(leadingStamp);
    const QString file = QString::number(milliseconds) + u'_' + filePart;
    return slash < 0 ? file : oldPath.left(slash) + u'/' + file;
}

QString contentTypeFor(const QString &extension)
{
    static const QHash<QString, QString> types{
        {u"pdf"_s, u"application/pdf"_s},
        {u"png"_s, u"image/png"_s},
        {u"jpg"_s, u"image/jpeg"_s},
        {u"jpeg"_s, u"image/jpeg"_s},
        {u"webp"_s, u"image/webp"_s},
        {u"heic"_s, u"image/heic"_s},
        {u"heif"_s, u"image/heif"_s},
        {u"gif"_s, u"image/gif"_s},
        {u"svg"_s, u"image/svg+xml"_s},
        {u"txt"_s, u"text/plain"_s},
        {u"csv"_s, u"text/csv"_s},
        {u"doc"_s, u"application/msword"_s},
        {u"docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
        {u"xls"_s, u"application/vnd.ms-excel"_s},
        {u"xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
    };
    return types.value(extension.toLower().remove(u'.'), u"application/octet-stream"_s);
}

} // namespace korvan::AttachmentPaths
