/*
 * Lets a caller open the database only after a TCP probe has connected. MayOpen starts the probe
 * and returns false; the socket's signals set Answered or drop the probe, and a later MayOpen call
 * uses up that answer. OpenFailed restarts the wait between tries, and Reset clears it.
 */
#include "server/db/reconnectgate.h"

#include <QElapsedTimer>
#include <QTcpSocket>

CReconnectGate::CReconnectGate()
{
    Clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
}

CReconnectGate::~CReconnectGate()
{
    delete Probe;
}

void CReconnectGate::SetClock(std::function<qint64()> clock)
{
    Clock = std::move(clock);
}

bool CReconnectGate::MayOpen(const QString &host, quint16 port, QString &error)
{
    const qint64 now = Clock();
    // The connected signal may not have been delivered yet, so the socket's own state counts too.
    if (Probe && Probe->state() == QAbstractSocket::ConnectedState)
        Answered = true;
    if (Answered) {
        DropProbe();
        Answered = false;
        LastTryMs = now;
        return true;
    }
    if (Probe) {
        if (now - ProbeStartMs < probeTimeoutMs) {
            error = QStringLiteral("waiting for %1 port %2 to answer").arg(host).arg(port);
            return false;
        }
        DropProbe();
    }
    // The minimum value means no try yet and is tested first, as subtracting it would overflow. A
    // try at 10000 seen at 12000 leaves 3000 ms.
    if (LastTryMs != std::numeric_limits<qint64>::min() && now - LastTryMs < retryIntervalMs) {
        error = QStringLiteral("%1 port %2 did not answer; the next try is in %3 ms")
                    .arg(host)
                    .arg(port)
                    .arg(retryIntervalMs - (now - LastTryMs));
        return false;
    }

    LastTryMs = now;
    ProbeStartMs = now;
    Probe = new QTcpSocket();
    QTcpSocket *probe = Probe;
    QObject::connect(probe, &QTcpSocket::connected, probe, [this] {
        Answered = true;
        DropProbe();
    });
    QObject::connect(probe, &QTcpSocket::errorOccurred, probe, [this] { DropProbe(); });
    probe->connectToHost(host, port);
    // connectToHost can fail at once, and the errorOccurred handler has then already cleared
    // Probe.
    if (Probe)
        error = QStringLiteral("trying to reach %1 port %2").arg(host).arg(port);
    else
        error = QStringLiteral("%1 port %2 did not answer").arg(host).arg(port);
    return false;
}

void CReconnectGate::OpenFailed()
{
    DropProbe();
    Answered = false;
    LastTryMs = Clock();
}

void CReconnectGate::Reset()
{
    DropProbe();
    Answered = false;
    LastTryMs = std::numeric_limits<qint64>::min();
}

// The socket may be in one of its own signals: it goes once control is back in the event loop.
void CReconnectGate::DropProbe()
{
    if (!Probe)
        return;
    QTcpSocket *probe = Probe;
    Probe = nullptr;
    // Disconnected first, so that abort cannot signal back into this gate.
    probe->disconnect();
    probe->abort();
    probe->deleteLater();
}
