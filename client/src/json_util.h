#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace supabase::detail {

// Parses any JSON text, scalars included (REST procedures answer with bare numbers or strings).
[[nodiscard]] std::optional<QJsonValue> parseJson(const QByteArray &text);

// The same, with each number as a string of the very text it was written in: a double holds about 16 digits, and a
// number of more than that parsed as one is another number.
[[nodiscard]] std::optional<QJsonValue> parseJsonNumbersAsText(const QByteArray &text);

[[nodiscard]] QByteArray toJsonBytes(const QJsonValue &value);

// A string as is, an integral number as digits, anything else empty: servers send some fields
// (message refs, storage status codes) either way.
[[nodiscard]] QString scalarText(const QJsonValue &value);

} // namespace supabase::detail
