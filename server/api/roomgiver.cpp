/*
 * Scans the candidates once and keeps the index of the best one so far, skipping busy connections
 * and ranking the rest by the chain of tie-breaks in before.
 */
#include "server/api/roomgiver.h"

qsizetype chooseRoomGiver(const QList<RoomCandidate> &candidates)
{
    qsizetype chosen = -1;
    const auto before = [](const RoomCandidate &a, const RoomCandidate &b) {
        if (a.addressConnections != b.addressConnections)
            return a.addressConnections > b.addressConnections;
        if (a.progress != b.progress)
            return a.progress < b.progress;
        // Progress is equal here, so testing a alone tells that both are anonymous bodies.
        if (a.progress == ConnectionProgress::AnonymousBody && a.bodyBytes != b.bodyBytes)
            return a.bodyBytes < b.bodyBytes;
        return a.since < b.since;
    };
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (candidates.at(i).progress == ConnectionProgress::Busy)
            continue;
        if (chosen < 0 || before(candidates.at(i), candidates.at(chosen)))
            chosen = i;
    }
    return chosen;
}
