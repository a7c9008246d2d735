#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace supabase { class Client; }

namespace korvan::testing {

// The connection facts of the local stack, from $KORVAN_STACK_DIR (default: the build's setting).
struct StackFacts
{
    QUrl url;
    QString publishableKey;
    QString serviceKey;
};

// None when the stack's files are missing or its gateway does not answer /health.
[[nodiscard]] std::optional<StackFacts> reachableStack();

// Sets up rows and users with the service key, beside the client under test.
class StackAdmin final
{
public:
    explicit StackAdmin(const StackFacts &facts);
    ~StackAdmin();

    // A confirmed user (through the admin API, else a sign-up); returns its id, or none when the
    // gateway has no authentication service yet.
    [[nodiscard]] std::optional<QString> createUser(const QString &email, const QString &password);
    [[nodiscard]] QJsonObject insert(const QString &table, const QJsonObject &row);
    void update(const QString &table, const QString &id, const QJsonObject &values);
    [[nodiscard]] QJsonArray select(const QString &table, const QString &column, const QString &value);

private:
    [[nodiscard]] std::optional<QJsonObject> postAuth(const QString &path, const QString &key, const QJsonObject &body);

    StackFacts m_facts;
    std::shared_ptr<supabase::Client> m_client;
};

// Waits for a task on a local event loop and hands back its result or raises its failure here.
// QCoro::waitFor alone never returns when the task fails, so tests use this instead.
template<typename T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    std::optional<T> value;
    const auto runner = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(runner());
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

void await(QCoro::Task<> task);

// A unique address for a test user.
[[nodiscard]] QString uniqueEmail(const QString &prefix);

// Runs the event loop until the condition holds or the guard time has passed; returns the condition.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds guard = std::chrono::seconds(20));

} // namespace korvan::testing
