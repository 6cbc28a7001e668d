#pragma once

#include <QList>
#include <QtGlobal>

// How far a connection has come, as the choice of one to end for room sees it, the least
// first: its client has closed it (our last answer went), it is still in its handshake, in a
// head, in a body without a login, or idle between requests with all it asked answered. Busy:
// it may not go (a body with a login, or an answer on its way).
enum class ConnectionProgress { Busy, Closing, Handshake, Head, AnonymousBody, Idle };

// One open connection as the choice sees it.
struct RoomCandidate
{
    int addressConnections = 0; // the connections its address holds
    ConnectionProgress progress = ConnectionProgress::Busy;
    qint64 bodyBytes = 0; // what an anonymous body has brought so far
    qint64 since = 0;     // when its handshake or head began, or it last answered
};

// Which connection gives its place to a newcomer: one of the address that holds the most, so a
// few addresses that flood never take the place of a lone client; of those, the one that has
// made the least progress (an anonymous body that has brought less before one that has brought
// more), the oldest first. -1 when every one is busy.
qsizetype chooseRoomGiver(const QList<RoomCandidate> &candidates);
