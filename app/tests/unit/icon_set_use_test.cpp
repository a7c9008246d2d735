#include "core/widgets/korvan_icons.h"

#include "clone_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaEnum>
#include <QStringList>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Pictographs a screen might write where the icon set has a glyph of its own: colour fonts draw them in their
// own colours and sizes, or not at all, while the set's glyph follows the theme.
const struct
{
    QString pictograph;
    KorvanIcon glyph;
} kPictographs[] = {
    {u"📦"_s, KorvanIcon::inventory},     {u"🏷"_s, KorvanIcon::label},   {u"📅"_s, KorvanIcon::calendar},
    {u"🗓"_s, KorvanIcon::calendar},   {u"👤"_s, KorvanIcon::person},     {u"👥"_s, KorvanIcon::people},
    {u"🔔"_s, KorvanIcon::notifications}, {u"📎"_s, KorvanIcon::attachFile}, {u"🔄"_s, KorvanIcon::refresh},
    {u"📌"_s, KorvanIcon::pushPin},       {u"🗑"_s, KorvanIcon::trash},   {u"⧉"_s, KorvanIcon::contentCopy},
    {u"🗒"_s, KorvanIcon::stickyNote}, {u"🕒"_s, KorvanIcon::schedule},   {u"🔍"_s, KorvanIcon::search},
    {u"⚙"_s, KorvanIcon::settings},      {u"🖨"_s, KorvanIcon::print},   {u"🛒"_s, KorvanIcon::shoppingCart},
    {u"🚚"_s, KorvanIcon::localShipping}, {u"📍"_s, KorvanIcon::locationOn}, {u"🔧"_s, KorvanIcon::build},
    {u"📞"_s, KorvanIcon::phone},         {u"✉"_s, KorvanIcon::email},      {u"🏬"_s, KorvanIcon::storefront},
    {u"📊"_s, KorvanIcon::barChart},      {u"⭐"_s, KorvanIcon::star},       {u"📈"_s, KorvanIcon::trendingUp},
    {u"🎯"_s, KorvanIcon::trackChanges},
};

// Titles the system writes with the pictograph in their words: they stay as written.
const QStringList kTitlesWithPictographs{u"Il tuo Profilo 👤"_s};

QString sourceFolder(const QString &relative)
{
    return QDir(QString::fromUtf8(cloneSourceFolder())).filePath(relative);
}

// Every line of the application's sources (tests aside) holding the text, as "file:line".
QStringList linesHolding(const QString &text)
{
    const QString app = sourceFolder(u"app"_s);
    QStringList found;
    QDirIterator files(app, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        const QString relative = QDir(app).relativeFilePath(file.fileName());
        if (relative.startsWith(u"tests/"_s) || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int lineNumber = 0;
        while (!file.atEnd()) {
            ++lineNumber;
            if (QString::fromUtf8(file.readLine()).contains(text))
                found << u"%1:%2"_s.arg(relative).arg(lineNumber);
        }
    }
    return found;
}

TEST(IconSetUse, NoScreenWritesAPictographWhereTheSetHasTheGlyph)
{
    QStringList titles;
    for (const QString &title : kTitlesWithPictographs)
        titles << linesHolding(title);
    for (const auto &[pictograph, glyph] : kPictographs) {
        QStringList found = linesHolding(pictograph);
        found.removeIf([&titles](const QString &line) { return titles.contains(line); });
        EXPECT_EQ(found.join(u'\n').toStdString(), "")
            << pictograph.toStdString()
            << " stands where KorvanIcon::" << QMetaEnum::fromType<KorvanIcon>().valueToKey(int(glyph)) << " belongs";
    }
}

// A phone with an arrow down says "an update to install": standing for a reload, it would send the user to
// look for one.
TEST(IconSetUse, TheSystemUpdateGlyphStandsOnlyOnTheUpdateCheck)
{
    QStringList elsewhere;
    for (const QString &line : linesHolding(u"KorvanIcon::systemUpdate"_s))
        if (!line.startsWith(u"core/update/"_s) && !line.startsWith(u"core/widgets/korvan_icons.cpp:"_s))
            elsewhere << line;
    EXPECT_EQ(elsewhere.join(u'\n').toStdString(), "");
}

} // namespace
} // namespace korvan
