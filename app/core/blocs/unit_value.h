#pragma once

#include "core/data/record_columns.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvan {

class HolderGuard;

// The kinds of value a unit of work (unit_of_work.h) may take: each holds no raw pointer, reference or view into
// what it was copied from, so the unit can outlive the holder and the page that started it. A kind is listed, never
// guessed: a raw pointer, a std::reference_wrapper, a view (std::string_view, std::span, QStringView...) or a struct
// that is not listed is refused. A record is one by its columns, which are all values read from a row.
//
// A struct of the program's own (a holder's sources: its shared repositories and the functions over them) is listed
// beside it, by its author, once every member is of a listed kind:
//     template<> inline constexpr bool kUnitValue<TicketFormSources> = true;
// A std::function is listed although its closure cannot be looked into: what it captures is its maker's to keep
// to values, as for the unit's own work.
template<typename T>
inline constexpr bool kUnitValue = std::is_arithmetic_v<T> || std::is_enum_v<T> || TableRecord<T>;

template<>
inline constexpr bool kUnitValue<QString> = true;
template<>
inline constexpr bool kUnitValue<QByteArray> = true;
template<>
inline constexpr bool kUnitValue<QDate> = true;
template<>
inline constexpr bool kUnitValue<QTime> = true;
template<>
inline constexpr bool kUnitValue<QDateTime> = true;
template<>
inline constexpr bool kUnitValue<QUrl> = true;
template<>
inline constexpr bool kUnitValue<QJsonObject> = true;
template<>
inline constexpr bool kUnitValue<QJsonArray> = true;
template<>
inline constexpr bool kUnitValue<QJsonValue> = true;
template<>
inline constexpr bool kUnitValue<std::string> = true;
// Asks whether a holder is still there through a guarded pointer, which never dangles.
template<>
inline constexpr bool kUnitValue<HolderGuard> = true;

// Owning pointers keep what they point to for as long as the unit holds them.
template<typename T>
inline constexpr bool kUnitValue<std::shared_ptr<T>> = true;
template<typename T>
inline constexpr bool kUnitValue<std::weak_ptr<T>> = true;
template<typename R, typename... A>
inline constexpr bool kUnitValue<std::function<R(A...)>> = true;

// Containers are of a kind when what they hold is.
template<typename... T>
inline constexpr bool kUnitValue<std::tuple<T...>> = (kUnitValue<T> && ...);
template<typename T>
inline constexpr bool kUnitValue<std::optional<T>> = kUnitValue<T>;
template<typename T>
inline constexpr bool kUnitValue<QList<T>> = kUnitValue<T>;
template<typename T, typename Allocator>
inline constexpr bool kUnitValue<std::vector<T, Allocator>> = kUnitValue<T>;
template<typename K, typename V>
inline constexpr bool kUnitValue<QHash<K, V>> = kUnitValue<std::tuple<K, V>>;
template<typename K, typename V>
inline constexpr bool kUnitValue<QMap<K, V>> = kUnitValue<std::tuple<K, V>>;
template<typename K, typename V, typename Order, typename Allocator>
inline constexpr bool kUnitValue<std::map<K, V, Order, Allocator>> = kUnitValue<std::tuple<K, V>>;
template<typename A, typename B>
inline constexpr bool kUnitValue<std::pair<A, B>> = kUnitValue<std::tuple<A, B>>;

} // namespace korvan
