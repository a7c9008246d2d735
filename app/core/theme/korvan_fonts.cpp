#include "core/theme/korvan_fonts.h"

#include "core/logging/log.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>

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

// Where a face of the typeface lies among the program's resources.
[[nodiscard]] QString facePath(const FaceKey &key)
{
    return QStringLiteral(":/fonts/poppins/poppins-latin-%1-%2.woff2")
        .arg(key.weight)
        .arg(key.italic ? QStringLiteral("italic") : QStringLiteral("normal"));
}

// The faces Qt may reach from a face by its family's own means: its slanted twin, and for the regular weight
// the bold one, since the font files name regular and bold with their italics one family ("Poppins"). They
// are registered together, so that a bold or italic text in that family finds the real face.
[[nodiscard]] QList<FaceKey> familyOf(const FaceKey &key)
{
    QList<int> weights{key.weight};
    if (key.weight == 400 || key.weight == 700)
        weights = {400, 700};
    QList<FaceKey> faces;
    for (const int weight : std::as_const(weights))
        faces += {FaceKey{weight, false}, FaceKey{weight, true}};
    return faces;
}

// Families by weight and slant. A face is decoded and registered only once a text asks for it: the start
// of the program needs three weights of the eighteen.
class Faces
{
public:
    [[nodiscard]] QString family(const FaceKey &key)
    {
        if (!m_tried.contains(key)) {
            for (const FaceKey &face : familyOf(key))
                load(face);
        }
        return m_families.value(key, QString::fromLatin1(kKorvanFontFamily));
    }

private:
    void load(const FaceKey &key)
    {
        if (m_tried.contains(key))
            return;
        m_tried.insert(key);
        const QString path = facePath(key);
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            logLine(QStringLiteral("Carattere non caricato: %1").arg(path));
            if (m_families.isEmpty() && m_tried.size() == 1)
                logLine(QStringLiteral("Poppins non disponibile: si usa il carattere di sistema"));
            return;
        }
        m_families.insert(key, families.first());
        // Poppins has no emoji; titles carry some, and the desktop's own fallback may be a font without
        // colour or none at all: the emoji font is named as the next family to look in.
        for (const QString &family : {families.first(), QString::fromLatin1(kKorvanFontFamily)})
            QFont::insertSubstitution(family, QString::fromLatin1(kEmojiFontFamily));
    }

    QHash<FaceKey, QString> m_families;
    QSet<FaceKey> m_tried;
};

[[nodiscard]] Faces &faces()
{
    static Faces loaded;
    return loaded;
}

} // namespace

QString korvanFontFamily(int weight, bool italic)
{
    const int nearest = std::clamp((weight + 50) / 100 * 100, 100, 900);
    return faces().family({nearest, italic});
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
