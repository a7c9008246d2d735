#include "clone_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The records the session holds: core may name these three and nothing else of a feature.
const QSet<QString> kSessionRecords{
    u"features/company/models/company_model.h"_s,
    u"features/master_data/staff/models/staff_member_model.h"_s,
    u"features/master_data/store/models/store_model.h"_s,
};

struct FeatureInclude
{
    QString file; // relative to the folder searched
    int line = 0;
    QString header;

    [[nodiscard]] QString place() const { return u"%1:%2: %3"_s.arg(file).arg(line).arg(header); }
};

// Every include of a feature's header in the folder's sources.
std::vector<FeatureInclude> featureIncludesIn(const QString &folder)
{
    static const QRegularExpression include(uR"(^\s*#\s*include\s*[<"](features/[^>"]+)[>"])"_s);
    std::vector<FeatureInclude> found;
    QDirIterator files(folder, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        const QString relative = QDir(folder).relativeFilePath(file.fileName());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found.push_back({relative, 0, u"unreadable"_s});
            continue;
        }
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const QRegularExpressionMatch match = include.match(line);
            if (match.hasMatch())
                found.push_back({relative, lineNumber, match.captured(1)});
        }
    }
    return found;
}

// Every include of a feature's header in the folder's sources but the session's records, as "file:line: header".
QStringList featureIncludesUnder(const QString &folder)
{
    QStringList found;
    for (const FeatureInclude &include : featureIncludesIn(folder)) {
        if (!kSessionRecords.contains(include.header))
            found << include.place();
    }
    found.sort();
    return found;
}

QString sourceFolder(const QString &relative)
{
    return QDir(QString::fromUtf8(cloneSourceFolder())).filePath(relative);
}

TEST(CoreLayering, CoreIncludesNoFeatureButTheSessionRecords)
{
    const QString core = sourceFolder(u"app/core"_s);
    ASSERT_TRUE(QDir(core).exists()) << core.toStdString();
    const QStringList found = featureIncludesUnder(core);
    EXPECT_TRUE(found.isEmpty()) << "core includes features:\n" << found.join(u'\n').toStdString();
}

// The check itself: a stray include is found with its place, a session record is let through.
TEST(CoreLayering, FindsAStrayIncludeAndLetsTheSessionRecordsThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"blocs"_s));
    QFile source(dir.filePath(u"blocs/holder.h"_s));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly | QIODevice::Text));
    source.write("#pragma once\n"
                 "#include \"features/company/models/company_model.h\"\n"
                 "#include \"core/data/record.h\"\n"
                 "#  include <features/customers/data/customers_repository.h>\n");
    source.close();
    EXPECT_EQ(featureIncludesUnder(dir.path()),
              QStringList{u"blocs/holder.h:4: features/customers/data/customers_repository.h"_s});
}

// Features that others use offer one header at their root; the others never reach into their ui or blocs.
TEST(FeatureFronts, OtherFeaturesReachAFrontedFeatureOnlyThroughItsFront)
{
    const QStringList fronted{u"attachments"_s, u"customers"_s, u"master_data/staff"_s, u"master_data/products"_s};
    const QString features = sourceFolder(u"app/features"_s);
    ASSERT_TRUE(QDir(features).exists()) << features.toStdString();
    QStringList found;
    for (const FeatureInclude &include : featureIncludesIn(features)) {
        for (const QString &feature : fronted) {
            const bool inside = include.file.startsWith(feature + u'/');
            const bool internal = include.header.startsWith(u"features/%1/ui/"_s.arg(feature)) ||
                                  include.header.startsWith(u"features/%1/blocs/"_s.arg(feature));
            if (internal && !inside)
                found << include.place();
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "features reaching into another's internals:\n" << found.join(u'\n').toStdString();
}

} // namespace
} // namespace korvan
