#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvan::testing {

// What a test needs to reach the running local stack, read from the files scripts/stack.sh writes in
// its folder ($KORVAN_STACK_DIR, else <repo>/.stack-test, else <repo>/.stack) by the gateway's own reader.
struct StackFacts
{
    QString dir;
    QString url; // http://127.0.0.1:<port>, no trailing slash
    QByteArray publishableKey;
    QByteArray serviceKey;
    QByteArray jwtSecret;
    QByteArray dbPassword; // the gateway's own database login, `authenticator`
    quint16 pgPort = 0;
    QString pgData;      // the cluster's data folder
    QString pgSocketDir; // its unix socket folder
    QString pgLog;       // the log its server writes

    [[nodiscard]] QUrl baseUrl() const { return QUrl(url); }
};

// The clone the tests were built from, for a test that checks the sources against the running stack.
[[nodiscard]] QString sourceDirectory();

// The folder the stack's files are looked for in.
[[nodiscard]] QString stackDirectory();

// A file of this clone's sources by its path from the top folder, such as a page driver under tests/phone.
[[nodiscard]] QString cloneSourceFile(const QString &relative);

// The stack's facts once its gateway answers /health; otherwise nothing, and `why` (when given) says what
// is missing in one line, or which line of the settings the gateway refuses.
[[nodiscard]] std::optional<StackFacts> findStack(QString *why = nullptr);

// True when a missing stack must fail a test rather than skip it: the test command sets
// KORVAN_REQUIRE_STACK=1, so a stack that died under the run cannot pass as a row of skips.
[[nodiscard]] bool stackRequired();

// The one message a test without a stack skips or fails with.
[[nodiscard]] std::string missingStackMessage(const QString &why);

// A fixture for tests against the stack: SetUp finds it (skipping or failing by the policy above) and
// gives every test a run id its rows, users and objects can carry. A derived SetUp() calls this one first
// and returns at once when noStack().
class StackTest : public ::testing::Test
{
protected:
    void SetUp() override;
    [[nodiscard]] static bool noStack() { return IsSkipped() || HasFatalFailure(); }

    StackFacts m_stack;
    QString m_runId;
};

} // namespace korvan::testing

// In a test body or a SetUp(): binds `name` to the running stack's facts, else ends the test: skipped
// with one message, or failed when KORVAN_REQUIRE_STACK=1.
#define KORVAN_USE_STACK(name)                                                                                         \
    QString name##_why;                                                                                                \
    const std::optional<::korvan::testing::StackFacts> name##_found = ::korvan::testing::findStack(&name##_why);       \
    if (!name##_found) {                                                                                               \
        if (::korvan::testing::stackRequired())                                                                        \
            GTEST_FAIL() << ::korvan::testing::missingStackMessage(name##_why);                                        \
        GTEST_SKIP() << ::korvan::testing::missingStackMessage(name##_why);                                            \
    }                                                                                                                  \
    const ::korvan::testing::StackFacts &name = *name##_found
