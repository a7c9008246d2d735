#pragma once

#include "core/widgets/dialogs/sheet_lifetime.h"

#include <QString>

#include <gtest/gtest.h>

namespace korvan::testing {

// What the program only logs in a shop, as it cannot stop there, fails the test that made it happen.
inline void failOnProgramMistakes()
{
    handleWidgetsOfNoPage([](const QString &what) { ADD_FAILURE() << what.toStdString(); });
}

} // namespace korvan::testing
