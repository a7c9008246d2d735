#pragma once

#include <coroutine>
#include <memory>
#include <utility>

namespace korvan::testing {

// A backend answer the test lets in when it chooses. A ready one is there before anyone waits; a declined one
// is found there only once the waiting coroutine offered to suspend. Copies are the same answer, as whoever
// awaits it may take a copy.
class Answer final
{
public:
    enum class Kind { held, ready, declined };

    explicit Answer(Kind kind = Kind::held) : m_state(std::make_shared<State>(State{kind, {}})) {}

    [[nodiscard]] bool await_ready() const noexcept { return m_state->kind == Kind::ready; }
    bool await_suspend(std::coroutine_handle<> waiting) const noexcept
    {
        m_state->waiting = waiting;
        return m_state->kind == Kind::held;
    }
    int await_resume() const noexcept { return 1; }

    [[nodiscard]] bool waited() const { return bool(m_state->waiting); }
    void letIn() const { std::exchange(m_state->waiting, {}).resume(); }

private:
    struct State
    {
        Kind kind;
        std::coroutine_handle<> waiting;
    };
    std::shared_ptr<State> m_state;
};

} // namespace korvan::testing
