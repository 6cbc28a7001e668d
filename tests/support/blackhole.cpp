/*
 * Fills the backlog of a listening loopback socket with connections of its own, so that a later
 * connect gets no answer until close() gives the port up.
 */
#include "support/blackhole.h"
#include "support/testsupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

Blackhole::Blackhole()
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left 0 here, so the system picks a free one, which getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 0) != 0)
        return;
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    // The accept queue of a backlog of 0 holds one connection; two more are left waiting.
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    waitUntil([this] { return fillers.front()->state() == QAbstractSocket::ConnectedState; }, 5000);
}

void Blackhole::close()
{
    fillers.clear();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool Blackhole::swallows()
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    // A probe that is accepted or refused has left ConnectingState within the 300 ms; one still in
    // it counts as swallowed.
    return !waitUntil([&] { return probe.state() != QAbstractSocket::ConnectingState; }, 300);
}

} // namespace testsupport
