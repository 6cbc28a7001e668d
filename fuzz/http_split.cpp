// The same bytes framed once whole and once split where the fuzzer chooses: the framed
// requests (method, target, headers, body) or the refusal must not change.
// Byte 0: the body limit and how many split points follow (up to 7), each as two bytes
// (an offset into the stream, big-endian); the stream is the rest.
#include "fuzz/httpframing.h"

#include <algorithm>

FUZZ_TARGET(http_split)(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const qint64 limits[] = {1, 16, 4096, 1048576};
    const qint64 bodyLimit = limits[data[0] & 3];
    const size_t splits = (data[0] >> 2) & 7;
    if (size < 1 + 2 * splits)
        return 0;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 1 + 2 * splits),
                                qsizetype(size - 1 - 2 * splits));
    QList<qsizetype> ends;
    for (size_t i = 0; i < splits; ++i) {
        const qsizetype at = qsizetype((data[1 + 2 * i] << 8) | data[2 + 2 * i]);
        if (stream.size() > 0)
            ends.append(at % (stream.size() + 1));
    }
    std::sort(ends.begin(), ends.end());

    const QList<FramedRequest> whole = frameInPieces(stream, {}, bodyLimit);
    const QList<FramedRequest> split = frameInPieces(stream, ends, bodyLimit);
    if (!(whole == split)) {
        std::fprintf(stderr, "framed %d requests whole and %d split\n", int(whole.size()), int(split.size()));
        std::abort();
    }
    return 0;
}
