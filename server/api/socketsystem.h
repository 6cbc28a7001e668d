#pragma once

#include <QtGlobal>

// What the HTTP layer asks of the operating system about its sockets and its process.

// Bytes the kernel holds for the socket that nobody has read yet.
qint64 unreadInKernel(qintptr descriptor);
// Whether the peer has closed its end: what it sent before is dropped unread when drain is
// set (the connection is closing anyway), so its end of file can be seen behind it.
bool peerHasClosed(qintptr descriptor, bool drain);
// The descriptors this process may open. The soft limit is raised to the hard one first,
// once: the default soft limit of 1024 would be below the connection cap.
int descriptorLimit();
// Large blocks come straight from the system and go straight back when freed (see the
// definition for why).
void takeLargeBlocksFromTheSystem();
// Every thread allocates from the program's one heap (see the definition for why). Only
// threads started after it are held to it: called first in main.
void keepEveryThreadOnOneHeap();
