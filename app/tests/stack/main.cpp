#include "program_mistakes_fail.h"

#include <QApplication>

#include <gtest/gtest.h>

// The stack tests drive screens and coroutines: one application object for the run.
int main(int argc, char **argv)
{
    // Test discovery runs the program without the tests' environment: no display may be there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    korvan::testing::failOnProgramMistakes();
    return RUN_ALL_TESTS();
}
