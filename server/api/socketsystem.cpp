#include "server/api/socketsystem.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

qint64 unreadInKernel(qintptr descriptor)
{
#ifdef Q_OS_UNIX
    int n = 0;
    if (descriptor >= 0 && ::ioctl(int(descriptor), FIONREAD, &n) == 0)
        return n;
#else
    Q_UNUSED(descriptor);
#endif
    return 0;
}

bool peerHasClosed(qintptr descriptor, bool drain)
{
#ifdef Q_OS_UNIX
    char scratch[4096];
    for (int round = 0; round < 16; ++round) {
        const ssize_t n =
            ::recv(int(descriptor), scratch, drain ? sizeof scratch : 1, MSG_DONTWAIT | (drain ? 0 : MSG_PEEK));
        if (n == 0)
            return true;
        if (n < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        if (!drain)
            return false;
    }
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(drain);
#endif
    return false;
}

int descriptorLimit()
{
#ifdef Q_OS_UNIX
    static const int limit = [] {
        rlimit r{};
        if (getrlimit(RLIMIT_NOFILE, &r) != 0)
            return 1024;
        if (r.rlim_cur < r.rlim_max) {
            rlimit raised = r;
            raised.rlim_cur = r.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
                r = raised;
        }
        return r.rlim_cur == RLIM_INFINITY || r.rlim_cur > 1 << 30 ? 1 << 30 : int(r.rlim_cur);
    }();
    return limit;
#else
    return 1 << 30;
#endif
}

// Large blocks (an answer's body, a file's content) come straight from the system and go
// straight back when freed. Left to itself the allocator raises that bound to the largest
// block freed so far, and every later block below it stays in the heap once freed.
// Setting that bound also fixes the bound above which the heap's free top goes back to the
// system at every free (128 KB): a long request that builds and drops many small blocks then
// gave its heap back and took it again thousands of times. The heap keeps its top instead,
// grows by a megabyte at a time, and is given back when the loop is idle (runServer).
void takeLargeBlocksFromTheSystem()
{
#if defined(__GLIBC__)
    static const bool once = [] {
        return mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024) == 1
               && mallopt(M_TOP_PAD, 1024 * 1024) == 1;
    }();
    Q_UNUSED(once);
#endif
}

// The bound above which a heap's free top goes back (256 MB, above) is larger than a heap of
// a thread of its own can grow (64 MB), and a trim gives back only the free pages inside such
// a heap, never its top: the pages a backup's connections read on their thread (up to their
// caches, 64 MB) stayed taken after the thread had ended, for good. In the one heap the trim
// after the backup gives them back. The backup shares its lock with the loop, held for an
// allocation at a time.
void keepEveryThreadOnOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}
