#pragma once

#include <QTcpSocket>

#include <memory>
#include <vector>

namespace testsupport {

// A port on 127.0.0.1 that takes no connection: a listening socket that is never accepted
// from, its backlog filled, so that the SYN of any further connection is dropped and its
// connect hangs as it would towards a host that is gone.
class Blackhole
{
public:
    Blackhole();
    ~Blackhole() { close(); }
    void close();
    // Whether a new connection really hangs.
    bool swallows();

    quint16 port = 0;

private:
    int fd = -1;
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
};

} // namespace testsupport
