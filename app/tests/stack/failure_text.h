#pragma once

#include "core/data/app_exception.h"

#include "run_task.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace korvan::testing {

// The text a holder would show for the task's failure; empty when it did not fail.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        (void)runTask(std::move(task));
    } catch (const std::exception &error) {
        return errorText(error);
    }
    return {};
}

} // namespace korvan::testing
