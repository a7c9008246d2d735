#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace supabase::detail {

// Parses any JSON text, scalars included (REST procedures answer with bare numbers or strings).
[[nodiscard]] std::optional<QJsonValue> parseJson(const QByteArray &text);

[[nodiscard]] QByteArray toJsonBytes(const QJsonValue &value);

// A string as is, an integral number as digits, anything else empty: servers send some fields
// (message refs, storage status codes) either way.
[[nodiscard]] QString scalarText(const QJsonValue &value);

} // namespace supabase::detail
