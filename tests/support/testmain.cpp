#include "shared/sanitizedopenssl.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The tests drive sockets, timers and the in-process server, so they need an application
// object and its event loop.
// They run on the event loop the server runs on (Qt's own, not GLib's): the two dispatch
// timers and sockets in a different order, and the server's deadlines depend on it.
int main(int argc, char **argv)
{
    KeepOpenSslOutOfTheSanitizerHeap();
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
