#pragma once

#include <QHash>
#include <QString>

namespace korvan::stack {

// A stack folder's settings file (stack.env, secrets.env) as data, by the rule the stack scripts read it with
// (korvan_read_env_file in scripts/common.sh; both held to tests/scripts/settings_lines.txt): a blank line or one whose
// first non-blank is '#' sets nothing; any other line is KEY=VALUE, the key of letters, digits and '_' not led by a
// digit right up to the first '=', the value all that follows it as written, a CR ending the line aside. A key set twice
// keeps its last value. A line holding a NUL, which a shell cannot hold, or any other line throws std::runtime_error
// naming the file and the line's number. A file that cannot be opened reads as empty.
[[nodiscard]] QHash<QString, QString> readEnvFile(const QString &path);

// The stack folder's settings: stack.env, then secrets.env, whose lines win. The credentials of outside services are
// taken from secrets.env only, never from stack.env, which anybody may be shown. Throws as readEnvFile does.
[[nodiscard]] QHash<QString, QString> readStackSettings(const QString &stackDir);

} // namespace korvan::stack
