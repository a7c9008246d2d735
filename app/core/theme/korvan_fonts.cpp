#include "core/theme/korvan_fonts.h"

#include "core/logging/log.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace korvan {
namespace {

struct FaceKey
{
    int weight;
    bool italic;
    bool operator==(const FaceKey &) const = default;
};

size_t qHash(const FaceKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.weight, key.italic);
}

// Families by weight and slant, filled once from the faces compiled into the program.
[[nodiscard]] QHash<FaceKey, QString> loadFaces()
{
    static const QRegularExpression faceName(QStringLiteral("^poppins-latin-(\\d00)-(normal|italic)\\.woff2$"));
    QHash<FaceKey, QString> faces;
    QDirIterator it(QStringLiteral(":/fonts/poppins"), {QStringLiteral("*.woff2")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QRegularExpressionMatch match = faceName.match(it.fileName());
        if (!match.hasMatch())
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            logLine(QStringLiteral("Carattere non caricato: %1").arg(path));
            continue;
        }
        faces.insert({match.captured(1).toInt(), match.captured(2) == QLatin1String("italic")}, families.first());
    }
    if (faces.isEmpty())
        logLine(QStringLiteral("Poppins non disponibile: si usa il carattere di sistema"));
    // Poppins has no emoji; titles carry some, and the desktop's own fallback may be a font without colour
    // or none at all: the emoji font is named as the next family to look in.
    QStringList families = faces.values();
    families.append(QString::fromLatin1(kKorvanFontFamily));
    families.removeDuplicates();
    for (const QString &family : std::as_const(families))
        QFont::insertSubstitution(family, QString::fromLatin1(kEmojiFontFamily));
    return faces;
}

[[nodiscard]] const QHash<FaceKey, QString> &faces()
{
    static const QHash<FaceKey, QString> loaded = loadFaces();
    return loaded;
}

} // namespace

QString korvanFontFamily(int weight, bool italic)
{
    const int nearest = std::clamp((weight + 50) / 100 * 100, 100, 900);
    return faces().value({nearest, italic}, QString::fromLatin1(kKorvanFontFamily));
}

QFont korvanFont(qreal pixelSize, int weight, bool italic)
{
    QFont font(korvanFontFamily(weight, italic));
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

} // namespace korvan
