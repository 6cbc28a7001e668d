// The request stream of one connection through the request-limits framer, once in one
// piece and once in small pieces: how the bytes arrive must not change what it decides.
// Byte 0: the body limit and after how many heads admission stops; byte 1: the piece sizes.
#include "fuzz/fuzzsupport.h"

#include "server/api/requestlimits.h"

#include <QList>

namespace {

struct Run
{
    HttpRequestFramer::Verdict verdict = HttpRequestFramer::Verdict::Pass;
    QList<HttpRequestFramer::Head> admitted;
};

bool sameHead(const HttpRequestFramer::Head &a, const HttpRequestFramer::Head &b)
{
    return a.method == b.method && a.target == b.target && a.contentLength == b.contentLength
        && a.chunked == b.chunked;
}

Run feed(QByteArrayView stream, qint64 maxBody, int admitLimit, uint8_t pieceSeed)
{
    Run run;
    HttpRequestFramer framer(maxBody);
    const auto admit = [&run, admitLimit](const HttpRequestFramer::Head &head) {
        run.admitted.append(head);
        FUZZ_CHECK(head.contentLength >= 0, QString::number(head.contentLength));
        FUZZ_CHECK(!head.method.isEmpty(), "a head has a method");
        return run.admitted.size() <= admitLimit;
    };
    quint32 state = pieceSeed | 0x100u;
    while (!stream.isEmpty()) {
        qsizetype piece = stream.size();
        if (pieceSeed != 0) {
            state = state * 1103515245u + 12345u;
            piece = qMin<qsizetype>(stream.size(), 1 + (state >> 16) % 7);
        }
        run.verdict = framer.feed(stream.first(piece), admit);
        stream = stream.sliced(piece);
        if (run.verdict != HttpRequestFramer::Verdict::Pass)
            break;
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const qint64 limits[] = {0, 1, 16, 1048576};
    const qint64 maxBody = limits[data[0] & 3];
    const int admitLimit = 1 + ((data[0] >> 2) & 7);
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const Run whole = feed(stream, maxBody, admitLimit, 0);
    const Run pieces = feed(stream, maxBody, admitLimit, data[1] ? data[1] : 1);

    // The head limit is checked as the bytes come, so a head within a byte of it may be
    // judged by a CR that one reading has seen and the other not yet.
    if (stream.size() >= HttpRequestFramer::maxHeadBytes)
        return 0;
    FUZZ_CHECK(whole.verdict == pieces.verdict,
               QStringLiteral("%1 in one piece, %2 in pieces").arg(int(whole.verdict)).arg(int(pieces.verdict)));
    FUZZ_CHECK(whole.admitted.size() == pieces.admitted.size(), "the same heads are admitted");
    for (qsizetype i = 0; i < whole.admitted.size(); ++i)
        FUZZ_CHECK(sameHead(whole.admitted.at(i), pieces.admitted.at(i)), QString::fromLatin1(whole.admitted.at(i).target));
    return 0;
}
