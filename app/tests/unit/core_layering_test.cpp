#include "clone_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The records the session holds: core may name these three and nothing else of a feature.
const QSet<QString> kSessionRecords{
    u"features/company/models/company_model.h"_s,
    u"features/master_data/staff/models/staff_member_model.h"_s,
    u"features/master_data/store/models/store_model.h"_s,
};

// Every include of a feature's header in the folder's sources but the session's records, as "file:line: header".
QStringList featureIncludesUnder(const QString &folder)
{
    static const QRegularExpression include(uR"(^\s*#\s*include\s*[<"](features/[^>"]+)[>"])"_s);
    QStringList found;
    QDirIterator files(folder, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << file.fileName() + u": unreadable"_s;
            continue;
        }
        int lineNumber = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNumber;
            const QRegularExpressionMatch match = include.match(line);
            if (match.hasMatch() && !kSessionRecords.contains(match.captured(1)))
                found << u"%1:%2: %3"_s.arg(QDir(folder).relativeFilePath(file.fileName()))
                             .arg(lineNumber)
                             .arg(match.captured(1));
        }
    }
    found.sort();
    return found;
}

TEST(CoreLayering, CoreIncludesNoFeatureButTheSessionRecords)
{
    const QString core = QDir(QString::fromUtf8(cloneSourceFolder())).filePath(u"app/core"_s);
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

} // namespace
} // namespace korvan
