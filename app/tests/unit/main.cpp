#include "program_mistakes_fail.h"

#include <QApplication>

#include <gtest/gtest.h>

// Screens and coroutines need an application object and its event loop.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    korvan::testing::failOnProgramMistakes();
    return RUN_ALL_TESTS();
}
