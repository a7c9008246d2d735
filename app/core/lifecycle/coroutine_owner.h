#pragma once

// Nothing here for moc, whose parser stops at the standard library's concepts.
#ifndef Q_MOC_RUN

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

// Every coroutine of a CoroutineOwner (a member of a state holder or a repository returning QCoro::Task, or a
// function whose first parameter is one) waits through a gate. When what it awaits answers after the owner was
// destroyed, or closed (a state holder), the gate ends the coroutine where it stands instead of resuming it: its
// locals are destroyed and no line after that await runs. So a closed sheet or a left form is never touched by
// the save it started, nor a repository gone with its last holder by the write it was making, and a new holder
// has nothing to remember. Whoever awaited the coroutine gets HolderGone; launched work just ends.
// An await that does not wait (its answer was there, or came while it offered to wait) goes straight on: no
// time passed in which the owner could end, but for what the coroutine's own emissions did, which a holder asks
// its HolderGuard about. A lambda owns nothing: a coroutine lambda takes by value what it uses after an await.
//
// The gate ends the owner's own coroutine, never what it awaits: an awaited task runs to its end, and only the
// lines after the await are skipped. So a save never chains its steps inside a gated holder, where closing the
// page would drop every step after the first answer (a receipt unsent, a flag unwritten, a document unprinted).
// Its whole unit (every write, notice, print and hand-over to the session) is ONE coroutine that no gated
// owner holds, taking copies of what it needs, and the holder awaits that one coroutine: unitOfWork
// (core/blocs/unit_of_work.h), or a method of a repository or service that lives as long as the program.

namespace korvan {

// What the awaiter of an owned coroutine gets when the owner ended while the coroutine waited. It is no
// std::exception: a handler of failures must not take the owner's end for a failed request.
struct HolderGone final
{};

namespace owned_coroutine {

template<typename T>
class Promise;

} // namespace owned_coroutine

// The base of whatever runs coroutines of its own on its members: they end at an await answered after its end.
class CoroutineOwner
{
public:
    CoroutineOwner() = default;
    // A copy is an owner of its own, with a life of its own.
    CoroutineOwner(const CoroutineOwner &) {}
    CoroutineOwner &operator=(const CoroutineOwner &) { return *this; }
    virtual ~CoroutineOwner() { *m_life = false; }

protected:
    // Whether the owner, still there, has its coroutines ended all the same (a closed state holder).
    [[nodiscard]] virtual bool endsItsCoroutines() const { return false; }

private:
    template<typename T>
    friend class owned_coroutine::Promise;

    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

namespace owned_coroutine {

// The first parameter of an owned coroutine (a member's own object). A lambda's closure is still incomplete
// inside its body, and owns nothing.
template<typename P, typename = void>
constexpr bool kComplete = false;
template<typename P>
constexpr bool kComplete<P, std::void_t<decltype(sizeof(P))>> = true;

template<typename P>
concept OwnerParameter = kComplete<std::remove_cvref_t<P>> && std::derived_from<std::remove_cvref_t<P>, CoroutineOwner>;

// Lets the caller's QCoro::Task stand for the owned coroutine: suspended before that coroutine starts,
// resumed when it ends or is ended, and then handing over its result or HolderGone.
template<typename T>
class BodyEnd final
{
public:
    explicit BodyEnd(std::coroutine_handle<Promise<T>> body) : m_body(body) {}

    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept
    {
        m_waiting = waiting;
        m_body.promise().m_end = this;
    }
    T await_resume()
    {
        if (m_gone)
            throw HolderGone();
        // The body's frame goes once its value is handed over or its failure thrown on.
        struct Freed
        {
            std::coroutine_handle<Promise<T>> body;
            ~Freed() { body.destroy(); }
        };
        const Freed freed{m_body};
        Promise<T> &promise = m_body.promise();
        if (promise.m_failure)
            std::rethrow_exception(promise.m_failure);
        if constexpr (!std::is_void_v<T>)
            return std::move(*promise.m_value);
    }

    [[nodiscard]] std::coroutine_handle<> waiting() const { return m_waiting; }

    // The owned coroutine was destroyed at an await: nothing is left to hand over.
    void abandon()
    {
        m_gone = true;
        m_waiting.resume();
    }

private:
    std::coroutine_handle<Promise<T>> m_body;
    std::coroutine_handle<> m_waiting;
    bool m_gone = false;
};

template<typename T>
QCoro::Task<T> waitForBody(std::coroutine_handle<Promise<T>> body)
{
    co_return co_await BodyEnd<T>(body);
}

// The handle an awaited operation resumes: a frame of its own, so the owner is asked about before the
// coroutine goes on.
class Gate final
{
public:
    struct promise_type
    {
        Gate get_return_object() { return Gate{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };

    std::coroutine_handle<> handle;
};

template<typename T>
Gate gateOf(std::coroutine_handle<Promise<T>> body)
{
    body.promise().resumeOrEnd(body);
    co_return;
}

// The awaiter behind an awaitable: its own operator co_await's answer, or the awaitable itself.
template<typename A>
decltype(auto) awaiterOf(A &awaitable)
{
    if constexpr (requires { awaitable.operator co_await(); })
        return awaitable.operator co_await();
    else if constexpr (requires { operator co_await(awaitable); })
        return operator co_await(awaitable);
    else
        return (awaitable);
}

// An await inside an owned coroutine: the awaited operation resumes the gate, not the coroutine. Built in
// place (it is neither copied nor moved), so the awaiter may refer to the awaitable beside it.
template<typename T, typename Awaitable>
class Guarded final
{
public:
    template<typename Make>
    Guarded(Make make) : m_awaitable(make()), m_awaiter(awaiterOf(m_awaitable))
    {
    }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    [[nodiscard]] bool await_ready() { return m_awaiter.await_ready(); }

    auto await_suspend(std::coroutine_handle<Promise<T>> body)
    {
        const std::coroutine_handle<> gate = gateOf(body).handle;
        using Answer = decltype(m_awaiter.await_suspend(gate));
        if constexpr (std::is_void_v<Answer>) {
            m_awaiter.await_suspend(gate);
        } else if constexpr (std::same_as<Answer, bool>) {
            // Not suspended after all: the coroutine goes straight on, and the gate is never passed.
            const bool suspended = m_awaiter.await_suspend(gate);
            if (!suspended)
                gate.destroy();
            return suspended;
        } else {
            return m_awaiter.await_suspend(gate);
        }
    }

    decltype(auto) await_resume() { return m_awaiter.await_resume(); }

private:
    using Awaiter = decltype(awaiterOf(std::declval<std::remove_reference_t<Awaitable> &>()));

    Awaitable m_awaitable;
    Awaiter m_awaiter;
};

template<typename T>
class Outcome
{
public:
    void return_value(T value) { m_value.emplace(std::move(value)); }

protected:
    friend class BodyEnd<T>;
    std::optional<T> m_value;
};

template<>
class Outcome<void>
{
public:
    void return_void() const noexcept {}
};

// Private to the coroutine machinery: QCoro's own base lends its translation of Qt types into awaitables.
template<typename T>
class Promise final : public Outcome<T>, private QCoro::detail::TaskPromiseBase
{
public:
    // Owner is a reference type where GCC 12 deduces it from the implicit object parameter.
    template<typename Owner, typename... Args>
    requires OwnerParameter<Owner>
    explicit Promise(Owner &owner, Args &...) : m_owner(&owner), m_life(m_owner->m_life) {}

    QCoro::Task<T> get_return_object() { return waitForBody<T>(std::coroutine_handle<Promise>::from_promise(*this)); }
    std::suspend_never initial_suspend() const noexcept { return {}; }

    struct FinalSuspend
    {
        BodyEnd<T> *end;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<>) const noexcept { return end->waiting(); }
        void await_resume() const noexcept {}
    };
    FinalSuspend final_suspend() const noexcept { return FinalSuspend{m_end}; }

    void unhandled_exception() { m_failure = std::current_exception(); }

    template<typename A>
    auto await_transform(A &&awaitable)
    {
        if constexpr (QCoro::detail::isTask_v<std::remove_cvref_t<A>>) {
            // The awaited task lives to the end of the await's full expression: referred to, not moved.
            return Guarded<T, A &&>([&]() -> A && { return std::forward<A>(awaitable); });
        } else {
            const auto make = [&]() -> decltype(auto) {
                return TaskPromiseBase::await_transform(std::forward<A>(awaitable));
            };
            return Guarded<T, decltype(make())>(make);
        }
    }

    void resumeOrEnd(std::coroutine_handle<Promise> body)
    {
        if (*m_life && !m_owner->endsItsCoroutines()) {
            body.resume();
            return;
        }
        BodyEnd<T> *const end = m_end;
        body.destroy();
        end->abandon();
    }

private:
    friend class BodyEnd<T>;

    // Asked about only while its life lasts.
    const CoroutineOwner *m_owner;
    std::shared_ptr<const bool> m_life;
    BodyEnd<T> *m_end = nullptr;
    std::exception_ptr m_failure;
};

} // namespace owned_coroutine

} // namespace korvan

template<typename T, typename Owner, typename... Args>
requires korvan::owned_coroutine::OwnerParameter<Owner>
struct std::coroutine_traits<QCoro::Task<T>, Owner, Args...>
{
    using promise_type = korvan::owned_coroutine::Promise<T>;
};

#endif // Q_MOC_RUN
