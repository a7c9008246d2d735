#include <QApplication>

#include <gtest/gtest.h>

// The stack tests drive screens and coroutines: one application object for the run.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
