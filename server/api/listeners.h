#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>

class QTcpServer;

// What a listener that waits for its address calls while it waits; each may be empty.
struct ListenWaitHooks
{
    std::function<void(const QString &)> log; // one line
    std::function<void()> keepAlive;          // after each sleep
    std::function<bool()> stopRequested;      // true ends the wait
};

// listen() on the address; while the PC does not have the address yet, retries every
// retryMs for up to waitSeconds (at most 3600). False with the error text otherwise.
bool listenRetrying(QTcpServer &server, const QHostAddress &address, quint16 port, int waitSeconds,
                    const ListenWaitHooks &hooks, QString &error, int retryMs);

// listenRetrying every 2000 ms, logging warnings and asking the platform hooks below.
bool listenWaiting(QTcpServer &server, const QHostAddress &address, quint16 port, int waitSeconds, QString &error);

// The platform layer's part of listenWaiting: reporting a pending service start again,
// and whether a stop was requested. Set once at start; empty hooks do nothing.
void setPlatformListenHooks(std::function<void()> keepAlive, std::function<bool()> stopRequested);

// The listen-address words of the settings: "", "*", "any" and "::" every IPv4 and IPv6
// address, "0.0.0.0" every IPv4 address, "localhost" 127.0.0.1, else the address itself.
// False when the text is no address.
bool parseListenAddress(const QString &text, QHostAddress &address);
