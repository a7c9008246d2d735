/*
 * Checks how version strings are compared and displayed, and how rows of the version table turn
 * into a verdict. Judging builds on the comparison: a running version below a row's minimum is
 * mandatory, one below only the latest is optional, and otherwise there is no verdict. The rows
 * are built in memory and passed to a static function, so no network is involved.
 */
#include "core/update/version_check_service.h"
#include "core/update/version_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(VersionText, ComparesPieceByPieceAsWholeNumbers)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool lower;
    };
    // In "1.4.2" against "1.10.0" the second pieces decide, 4 below 10, where a comparison as text
    // would put "10" first. Missing pieces count as 0, so "1.4" equals "1.4.0" and an empty string
    // is below "0.0.1". The piece "0-beta" counts as 0 too, which makes "2.0.0-beta" equal to
    // "2.0.0" in both directions.
    const Case cases[] = {
        {"1.4.2", "1.5.0", true},       {"1.4.2", "1.10.0", true},
        {"1.10.0", "1.4.2", false},     {"1.4", "1.4.0", false},
        {"1.4.0", "1.4", false},        {"2.0.0", "2.0.0-beta", false},
        {"2.0.0-beta", "2.0.0", false}, {"1.4.2", "1.4.2", false},
        {"1.4.2", "1.4.2.1", true},     {"", "0.0.1", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isVersionLower(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.lower) << c.a << " < " << c.b;
    // Surrounding spaces, leading v letters, even several, and everything from the plus sign on
    // are removed.
    EXPECT_EQ(cleanVersion(u" v1.5.0+12 "_s), u"1.5.0"_s);
    EXPECT_EQ(cleanVersion(u"vv2.0"_s), u"2.0"_s);
}

TEST(VersionText, ShortAndFullStringsOfTheRunningProgram)
{
    const QString before = QCoreApplication::applicationVersion();
    // The application version is global to the process, so it is put back on every way out of the
    // test and other tests see the value they expect.
    const auto restore = qScopeGuard([before] { QCoreApplication::setApplicationVersion(before); });
    const struct
    {
        // The short text drops the build number and the full one keeps it. A plus sign with
        // nothing after it is dropped from both, and an empty version gives empty texts instead of
        // a lone "v".
        QString running, shortText, full;
    } cases[] = {{u"2.7.1+96"_s, u"v2.7.1"_s, u"v2.7.1+96"_s},
                 {u"2.7.1"_s, u"v2.7.1"_s, u"v2.7.1"_s},
                 {u"2.7.1+"_s, u"v2.7.1"_s, u"v2.7.1"_s},
                 {QString(), QString(), QString()}};
    for (const auto &c : cases) {
        QCoreApplication::setApplicationVersion(c.running);
        EXPECT_EQ(shortVersionString(), c.shortText) << c.running.toStdString();
        EXPECT_EQ(appVersionString(), c.full) << c.running.toStdString();
    }
}

// The two versions are taken as QJsonValue so that a test can pass null or a number as well as
// text.
QJsonObject row(const char *platform, QJsonValue minimum, QJsonValue latest, const char *link = "https://x/i.exe")
{
    return {{"platform", QString::fromUtf8(platform)},
            {"min_version", minimum},
            {"latest_version", latest},
            {"download_url", QString::fromUtf8(link)}};
}

TEST(VersionCheck, JudgesTheFirstRowOfItsOwnPlatform)
{
    struct Case
    {
        const char *name;
        QJsonArray rows;
        QString platform;
        QString running;
        std::optional<UpdateType> type; // none: no verdict
        // Compared only when a verdict is expected, so the cases without one leave it empty.
        QString latest = {};
    };
    // Each case isolates one rule. In the one with two linux rows, 1.2 lies between the first
    // row's 1.0 and 1.5 and is optional; the second row's minimum of 9.0 would have made it
    // mandatory, so the result shows which row was used.
    const Case cases[] = {
        {"optional, the table's text kept",
         {row("windows", "1.4.0", "v1.5.0+12")},
         u"windows"_s,
         u"1.4.2"_s,
         UpdateType::optional,
         u"v1.5.0+12"_s},
        {"mandatory: 10 above 4 as a number",
         {row("windows", "1.10.0", "1.10.0")},
         u"windows"_s,
         u"1.4.2"_s,
         UpdateType::mandatory,
         u"1.10.0"_s},
        {"missing pieces count as 0", {row("windows", "1.0", "1.4.0")}, u"windows"_s, u"1.4"_s, std::nullopt},
        {"a suffix piece counts as 0", {row("windows", "1.0", "2.0.0-beta")}, u"windows"_s, u"2.0.0"_s, std::nullopt},
        {"both versions null",
         {row("windows", QJsonValue::Null, QJsonValue::Null)},
         u"windows"_s,
         u"1.0.0"_s,
         std::nullopt},
        {"no row of the platform", {row("macos", "9.0", "9.0")}, u"windows"_s, u"1.0.0"_s, std::nullopt},
        {"platform trimmed and lower-cased",
         {row(" Windows ", "1.0", "2.0")},
         u"windows"_s,
         u"1.0.0"_s,
         UpdateType::optional,
         u"2.0"_s},
        {"the first matching row wins",
         {row("linux", "1.0", "1.5"), row("linux", "9.0", "9.0")},
         u"linux"_s,
         u"1.2"_s,
         UpdateType::optional,
         u"1.5"_s},
        // A Linux build acts on its own rows only, however old the Windows program is said to be.
        {"a linux build ignores the windows rows",
         {row("windows", "99.0", "99.0"), row("linux", "1.0", "2.7.1")},
         u"linux"_s,
         u"2.7.1"_s,
         std::nullopt},
        {"and a mandatory row of its own still blocks",
         {row("windows", "0.1", "0.1"), row("linux", "3.0", "3.1")},
         u"linux"_s,
         u"2.7.1"_s,
         UpdateType::mandatory,
         u"3.1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UpdateInfo> verdict = VersionCheckService::judge(c.rows, c.platform, c.running);
        // Stops the test on a mismatch, so c.type is dereferenced below only when it holds a
        // value.
        ASSERT_EQ(verdict.has_value(), c.type.has_value());
        if (verdict) {
            EXPECT_EQ(verdict->type, *c.type);
            EXPECT_EQ(verdict->latestVersion, c.latest);
        }
    }
    const QJsonArray nulls{row("windows", QJsonValue::Null, "2.0")};
    // A null minimum is read as 0.0.0. The latest version 2.0 is above the running 1.0, so there
    // is a verdict to dereference.
    EXPECT_EQ(VersionCheckService::judge(nulls, u"windows"_s, u"1.0"_s)->minVersion, u"0.0.0"_s);
    // A minimum given as a number is an error, unlike null, and must throw instead of passing as a
    // version.
    EXPECT_THROW((void)VersionCheckService::judge({row("windows", 3, "2.0")}, u"windows"_s, u"1.0"_s), std::exception);
}

// The expected key is chosen at compile time, so a build checks only the branch of its own system.
TEST(VersionCheck, ThisBuildReadsItsOwnOperatingSystemsRows)
{
#if defined(Q_OS_LINUX)
    EXPECT_EQ(VersionCheckService::currentPlatformKey(), u"linux"_s);
#elif defined(Q_OS_WIN)
    EXPECT_EQ(VersionCheckService::currentPlatformKey(), u"windows"_s);
#endif
}

} // namespace
} // namespace korvan
