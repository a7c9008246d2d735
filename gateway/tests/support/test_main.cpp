#include <QCoreApplication>

#include <gtest/gtest.h>

// Stack tests talk HTTP and websockets through Qt, which needs an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
