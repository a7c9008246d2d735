#pragma once

#include <qcoro/qcorotask.h>

namespace korvan {

// How a widget starts a holder's work without waiting for it: widgets never wait on the network, what the work
// changes reaches them through the holder's state, and the work runs to its end also when the widget has gone
// (a dropped task's coroutine ends by itself).
template<typename T>
void launch(QCoro::Task<T> task)
{
    (void)task;
}

} // namespace korvan
