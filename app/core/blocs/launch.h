#pragma once

#include <qcoro/qcorotask.h>

#include <utility>

namespace korvan {

// The one way work is started without waiting for it, by a widget or a holder: widgets never wait on the network, what
// the work changes reaches them through the holder's state, and the work runs to its end also when its starter has
// gone (a dropped task's coroutine ends by itself).
template<typename T>
void launch(QCoro::Task<T> task)
{
    (void)task;
}

// The task of a function whose answer is there at once, where a task is asked for.
template<typename T>
QCoro::Task<T> answered(T value)
{
    co_return value;
}

inline QCoro::Task<> answered()
{
    co_return;
}

// The end of a task whose answer nobody needs.
template<typename T>
QCoro::Task<> ended(QCoro::Task<T> task)
{
    (void)co_await std::move(task);
}

} // namespace korvan
