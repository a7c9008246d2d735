#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvan::testing {

// A node script of tests/phone that drives a public page in Debian's headless Chromium through
// puppeteer-core, run while the test's event loop keeps the desktop side live.
class PhonePageDriver
{
public:
    explicit PhonePageDriver(QString script) : m_script(std::move(script)) {}

    // Skips the running test when the driver cannot run here (no node, no chromium, tests/phone/install.sh
    // not run), or fails it where the stack is required; the fixture's noStack() then says so.
    void skipOrFailWhenMissing();

    // Runs the script with the task as its JSON argument; the JSON line it printed, or none after a failure
    // (already reported to the running test with what the script said).
    [[nodiscard]] std::optional<QJsonObject> run(const QJsonObject &task) const;

private:
    QString m_script;
    QString m_node;
};

} // namespace korvan::testing
