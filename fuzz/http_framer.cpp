// The request stream of one connection through the HTTP framer, once in one piece and once
// in small pieces: how the bytes arrive must not change what it frames or refuses.
// Byte 0: the body limit; byte 1: the piece sizes.
#include "fuzz/httpframing.h"

FUZZ_TARGET(http_framer)(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const qint64 limits[] = {1, 16, 4096, 1048576};
    const qint64 bodyLimit = limits[data[0] & 3];
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    QList<qsizetype> ends;
    quint32 state = data[1] | 0x100u;
    for (qsizetype at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        at += 1 + qsizetype((state >> 16) % 7);
        ends.append(qMin(at, stream.size()));
    }
    const QList<FramedRequest> whole = frameInPieces(stream, {}, bodyLimit);
    const QList<FramedRequest> pieces = frameInPieces(stream, ends, bodyLimit);
    FUZZ_CHECK(whole == pieces, QStringLiteral("%1 requests whole, %2 in pieces").arg(whole.size()).arg(pieces.size()));
    return 0;
}
