#pragma once

#include "common/error_catalogue.h"
#include "http/http_message.h"

#include <QJsonObject>

namespace korvan::gateway::functions {

// The platform's own answer around a function (unknown name, method, JWT, a crash): {"code", "message"}, the
// code named or given as the status as the hosted platform does, and the code again in `sb-error-code`.
[[nodiscard]] HttpResponse platformError(ErrorKind kind);

// A function's own refusal: the answer's keys with the catalogue's message under "error"; `words` fills its %1.
[[nodiscard]] HttpResponse functionRefusal(ErrorKind kind, QJsonObject answer = {});
[[nodiscard]] HttpResponse functionRefusal(ErrorKind kind, const QString &words, QJsonObject answer = {});

} // namespace korvan::gateway::functions
