/*
 * Turns the JSON of a channel join into typed settings and change subscriptions, and matches
 * changes against those subscriptions. Parsing does not fail as a whole: missing or mistyped
 * members fall back to defaults, and a faulty subscription carries its own error, which makes it
 * inactive. The NUL check is separate and works on the raw topic and payload rather than on the
 * parsed result.
 */
#include "realtime/channel_config.h"

#include "common/whole_text.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <utility>

namespace korvan::gateway::realtime {

namespace {

constexpr std::array<std::pair<QStringView, FilterOperator>, 7> kOperators{{
    {u"eq", FilterOperator::Eq},
    {u"neq", FilterOperator::Neq},
    {u"lt", FilterOperator::Lt},
    {u"lte", FilterOperator::Lte},
    {u"gt", FilterOperator::Gt},
    {u"gte", FilterOperator::Gte},
    {u"in", FilterOperator::In},
}};

// A missing member and one that is no string both read as empty, which the callers take as not
// given.
QString stringField(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// An empty object gives an active binding for every event on every table of public.
ChangeBinding parseBinding(const QJsonObject &requested)
{
    ChangeBinding binding;
    binding.requested = requested;
    // Upper-cased so that "insert" is accepted and later equals the type INSERT; the error text
    // below quotes the event as it was sent.
    binding.event = stringField(requested, "event").toUpper();
    if (binding.event.isEmpty())
        binding.event = QStringLiteral("*");
    static const QStringList events{QStringLiteral("*"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                    QStringLiteral("DELETE")};
    if (!events.contains(binding.event))
        binding.error = QStringLiteral("Unknown event \"%1\"").arg(stringField(requested, "event"));
    binding.schema = stringField(requested, "schema");
    if (binding.schema.isEmpty())
        binding.schema = QStringLiteral("public");
    binding.table = stringField(requested, "table");
    // "*" and a missing table end up the same, as an empty name, and so get the same id.
    if (binding.table == u"*")
        binding.table.clear();
    const QString filter = stringField(requested, "filter");
    if (!filter.isEmpty()) {
        auto parsed = parseChangeFilter(filter);
        // The binding holds one error, so a filter's reason replaces that of an unknown event.
        if (const auto *reason = std::get_if<QString>(&parsed))
            binding.error = QStringLiteral("Error parsing `filter` params: %1").arg(*reason);
        else
            binding.filter = std::get<ChangeFilter>(parsed);
    }
    // The id comes from the normalised event, schema and table but from the filter's text as sent:
    // "insert" and "INSERT" share an id, while two spellings of one filter do not. A binding with
    // an error gets one too.
    binding.id = bindingId(binding.event, binding.schema, binding.table, filter);
    return binding;
}

} // namespace

std::variant<ChangeFilter, QString> parseChangeFilter(const QString &text)
{
    // Only the first equals sign and the first dot after it divide the text: "name=eq.a.b=c" gives
    // column name, operator eq and value "a.b=c".
    const qsizetype equals = text.indexOf(u'=');
    const qsizetype dot = equals < 0 ? -1 : text.indexOf(u'.', equals + 1);
    // Refuses an empty column as well as a missing sign; an empty value, as in "name=eq.", passes.
    if (equals <= 0 || dot < 0)
        return QStringLiteral("%1 is not of the form column=operator.value").arg(text);
    ChangeFilter filter;
    filter.column = text.first(equals);
    const QStringView op = QStringView(text).mid(equals + 1, dot - equals - 1);
    filter.value = text.mid(dot + 1);
    const auto known =
        std::find_if(kOperators.begin(), kOperators.end(), [op](const auto &entry) { return entry.first == op; });
    if (known == kOperators.end())
        return QStringLiteral("unknown operator \"%1\"").arg(op.toString());
    filter.op = known->second;
    if (filter.op == FilterOperator::In) {
        if (!filter.value.startsWith(u'(') || !filter.value.endsWith(u')'))
            return QStringLiteral("the values of `in` must be in parentheses: %1").arg(filter.value);
        // "(1,2)" becomes "{1,2}" and "()" becomes "{}". The two tests above ensure at least two
        // characters, so the length is not negative.
        filter.value = u'{' + filter.value.mid(1, filter.value.size() - 2) + u'}';
    }
    return filter;
}

int bindingId(const QString &event, const QString &schema, const QString &table, const QString &filter)
{
    // FNV-1a over the parameters, kept below 2^27 like the ids clients are used to.
    quint32 hash = 2166136261u;
    for (const QString &part : {event, schema, table, filter}) {
        // The separator closes every part, so that "ab" with "c" and "a" with "bc" hash
        // differently.
        for (const char byte : part.toUtf8() + '\x1f') {
            // Cast to unsigned, since a negative char would otherwise spread its sign over the
            // upper bits and make ids differ between platforms.
            hash ^= quint8(byte);
            hash *= 16777619u;
        }
    }
    // The mask keeps 0 to 134217727, so the int is not negative. Different parameters can still
    // share an id.
    return int(hash & ((1u << 27) - 1));
}

// The filter is not looked at here: a covered change may still fail it. The type is compared
// exactly, in upper case.
bool ChangeBinding::covers(const QString &changeSchema, const QString &changeTable, const QString &type) const
{
    return isActive() && schema == changeSchema && (table.isEmpty() || table == changeTable) &&
           (event == u"*" || event == type);
}

QJsonObject ChangeBinding::echo() const
{
    QJsonObject object = requested;
    // Replaces any id the client sent itself.
    object.insert(QStringLiteral("id"), id);
    return object;
}

std::optional<QString> joinHoldingNul(const QString &topic, const QJsonObject &payload)
{
    const auto refusal = [](const QString &name) {
        return QStringLiteral("%1 cannot contain a NUL character").arg(name);
    };
    if (holdsNul(topic))
        return refusal(QStringLiteral("topic"));
    // A binding's own member is named (its filter, its table), rather than the config that holds them all.
    const QJsonObject options = payload.value(QStringLiteral("config")).toObject();
    for (const QJsonValue &entry : options.value(QStringLiteral("postgres_changes")).toArray()) {
        if (const std::optional<QString> member = memberHoldingNul(entry.toObject()))
            return refusal(*member);
    }
    // Comes last as the catch-all: it also finds a NUL outside the bindings, such as in the access
    // token.
    if (const std::optional<QString> member = memberHoldingNul(payload))
        return refusal(*member);
    return std::nullopt;
}

ChannelConfig parseJoinPayload(const QJsonObject &payload)
{
    ChannelConfig config;
    const QJsonObject options = payload.value(QStringLiteral("config")).toObject();
    const QJsonObject broadcast = options.value(QStringLiteral("broadcast")).toObject();
    config.broadcastSelf = broadcast.value(QStringLiteral("self")).toBool();
    config.broadcastAck = broadcast.value(QStringLiteral("ack")).toBool();
    config.isPrivate = options.value(QStringLiteral("private")).toBool();
    const QJsonObject presence = options.value(QStringLiteral("presence")).toObject();
    // The only switch here whose default is true: just an explicit false turns it off.
    config.presenceEnabled = presence.value(QStringLiteral("enabled")).toBool(true);
    config.presenceKey = presence.value(QStringLiteral("key")).toString();
    config.accessToken = payload.value(QStringLiteral("access_token")).toString().toUtf8();
    for (const QJsonValue &entry : options.value(QStringLiteral("postgres_changes")).toArray())
        config.changes.append(parseBinding(entry.toObject()));
    return config;
}

} // namespace korvan::gateway::realtime
