#pragma once

#include "common/gateway_config.h"
#include "http/http_message.h"
#include "rest/query_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace korvan::gateway::rest {

enum class Action { Read, Insert, Update, Upsert, Delete, Call };
enum class ReturnPreference { Minimal, HeadersOnly, Representation };
enum class Resolution { None, MergeDuplicates, IgnoreDuplicates };

// The `Prefer` header: the first value of each kind wins; unknown values are remembered for handling=strict.
struct Preferences
{
    ReturnPreference returning = ReturnPreference::Minimal;
    Resolution resolution = Resolution::None;
    bool count = false;
    bool missingDefault = false;
    bool strict = false;
    QString timezone;    // timezone=<name>: timestamps rendered in that zone
    QStringList applied; // echoed in Preference-Applied
    QStringList invalid;

    bool operator==(const Preferences &) const = default;
};

// Everything the request says, before the schema is consulted.
struct ApiRequest
{
    QByteArray method;
    Action action = Action::Read;
    QString target;        // table, view or function name
    bool singular = false; // Accept: application/vnd.pgrst.object+json
    bool put = false;
    QList<QPair<QString, QString>> queryItems;
    QueryParams query; // parsed here, except for functions (they need their arguments)
    Preferences prefer;
    std::optional<qint64> rangeFrom;
    std::optional<qint64> rangeTo;
    QJsonArray rows; // write payload, always as a list of objects
    bool payloadIsArray = false;
    QJsonObject arguments; // function call payload
    QByteArray rawBody;
    RestLimits limits; // checked again by the planner on a function's query string

    bool operator==(const ApiRequest &) const = default;
};

[[nodiscard]] Preferences parsePreferences(const QList<QByteArray> &headerValues);

// A write's body must be JSON; throws the 415 error otherwise.
void checkBodyMediaType(const HttpRequest &request);

// Parses the request below /rest/v1; `path` is what follows that prefix. Throws RestException, also when the
// query string asks for more than `limits` allow.
[[nodiscard]] ApiRequest parseApiRequest(const HttpRequest &request, const QString &path,
                                         const RestLimits &limits = {});

} // namespace korvan::gateway::rest
