#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace korvan {

inline constexpr int kSignedUrlSeconds = 60;

// A short-lived link to an object of the "documents" bucket, for the viewers to load it without sign-in.
// Backend failures reach the caller unchanged.
[[nodiscard]] QCoro::Task<QString> getSignedUrl(QString path);

} // namespace korvan
