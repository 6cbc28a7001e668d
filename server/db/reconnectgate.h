#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <limits>
#include <memory>

class QTcpSocket;

// Decides when a request may try to reopen a lost connection to a database on another host.
// Opening a connection to a host that does not answer waits for the connect time-out on
// the server's only thread, and every other caller waits with it. So a request never opens
// one unless the host has just answered a probe: the first request that finds the
// connection down starts a non-blocking TCP connection to host:port and is answered at
// once; a request after that probe connected opens the database. A new probe starts at
// most once every retryIntervalMs; a probe that got no answer after probeTimeoutMs counts
// as failed.
class CReconnectGate
{
public:
    static constexpr qint64 retryIntervalMs = 5000;
    static constexpr qint64 probeTimeoutMs = 2000;

    CReconnectGate();
    ~CReconnectGate();
    CReconnectGate(const CReconnectGate &) = delete;
    CReconnectGate &operator=(const CReconnectGate &) = delete;

    // Milliseconds of a steady clock; tests put in one of their own.
    void SetClock(std::function<qint64()> clock);

    // True when the database may be opened now. Otherwise false with the reason in error,
    // having started a probe when one is due.
    bool MayOpen(const QString &host, quint16 port, QString &error);
    // An open attempt failed: the next probe waits retryIntervalMs.
    void OpenFailed();
    // The connection works: forgets every earlier attempt.
    void Reset();

private:
    void DropProbe();

    std::function<qint64()> Clock;
    QTcpSocket *Probe = nullptr;
    qint64 ProbeStartMs = 0;
    bool Answered = false;
    qint64 LastTryMs = std::numeric_limits<qint64>::min();
};
