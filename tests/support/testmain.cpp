#include <QCoreApplication>
#include <gtest/gtest.h>

// The tests drive sockets, timers and the in-process server, so they need an application
// object and its event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
