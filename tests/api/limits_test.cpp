/*
 * Checks how the API server frames, judges and limits HTTP requests, first part by part and then
 * over real connections. The helpers feed bytes to an HttpRequestFramer and collect Framed
 * records, so a stream framed whole can be compared with the same stream cut elsewhere. Heads from
 * the framer go to judgeHead, which decides before a body is read. The rate counter and the log
 * throttle get their times as plain numbers, so their tests wait for nothing. The Limits tests use
 * a TestServer: the fixture sets configuration and routes, a test may change the configuration
 * further, and then calls start().
 */
#include "server/api/apilog.h"
#include "server/api/requestlimits.h"
#include "server/config/serverconfig.h"
#include "support/logcapture.h"
#include "support/testcerts.h"
#include "support/testserver.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One request as the framer handed it over, or the refusal that ended the stream.
struct Framed
{
    QByteArray method;
    QByteArray target;
    HttpHeaderList headers;
    QByteArray body;
    // 0 means no refusal. A refusal is a record of its own with only this field set, so the
    // requests framed before it stay in the list and are compared too.
    int refusal = 0;

    bool operator==(const Framed &o) const
    {
        return method == o.method && target == o.target && headers == o.headers && body == o.body
               && refusal == o.refusal;
    }
};

// Frames the stream as a connection would, fed in pieces that end at the given places: a
// Content-Length past bodyLimit is refused with 413 before its body.
QList<Framed> frameCut(const QByteArray &stream, const QList<qsizetype> &cuts, qint64 bodyLimit = 1024)
{
    HttpRequestFramer framer;
    QList<Framed> out;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    // The end of the stream is the last cut, so the bytes after the last given place are fed as
    // well, and an empty list of cuts means one piece. Cuts must ascend: each slice runs from the
    // previous end to the next.
    ends.append(stream.size());
    for (qsizetype end : ends) {
        framer.append(QByteArrayView(stream).sliced(from, end - from));
        from = end;
        // One piece can complete several events, such as a short body and the head after it, so
        // the framer is drained until it asks for more bytes before the next piece goes in.
        for (;;) {
            const auto event = framer.next();
            if (event == HttpRequestFramer::Event::NeedMore)
                break;
            if (event == HttpRequestFramer::Event::Refused) {
                Framed refused;
                refused.refusal = framer.refusalStatus();
                out.append(refused);
                return out;
            }
            if (event == HttpRequestFramer::Event::Head) {
                const HttpRequestFramer::Head &head = framer.head();
                Framed f;
                // Method and target are copied out of the head, because the record outlives both
                // the framer and this head.
                f.method = head.method.toByteArray();
                f.target = head.target.toByteArray();
                const HttpRequest request(HttpMethod::Unknown, head.text, head.fields, QUrl(), QHostAddress());
                f.headers = request.headers();
                out.append(f);
                // This 413 is made here and not by the framer: the announced length is compared
                // with the limit before readBody is called. A chunked body announces no length, so
                // its limit is left to the framer, which answers with a Refused event.
                if (!head.chunked && head.contentLength > bodyLimit) {
                    Framed refused;
                    refused.refusal = 413;
                    out.append(refused);
                    return out;
                }
                // The framer stays at NeedMore after a head until it is told to read the body.
                // Without this call the loop would end here and later requests in the stream would
                // never be framed.
                framer.readBody(bodyLimit);
                continue;
            }
            // The remaining event is a finished request. Its head was appended earlier, perhaps
            // while an earlier piece was being fed, so the body belongs to the last record.
            out.last().body = framer.takeBody();
        }
    }
    return out;
}

// The same in pieces of one size (0: whole).
QList<Framed> frame(const QByteArray &stream, qsizetype piece = 0, qint64 bodyLimit = 1024)
{
    QList<qsizetype> cuts;
    // With a piece of 3 and a stream of 10 bytes the cuts are 3, 6 and 9, and frameCut adds the
    // 10. The check for piece > 0 is needed for the whole stream: a step of 0 would never reach
    // the end.
    for (qsizetype at = piece; piece > 0 && at < stream.size(); at += piece)
        cuts.append(at);
    return frameCut(stream, cuts, bodyLimit);
}

// Frames a text that must hold a complete head and returns that head. A failure is reported with
// EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function that
// returns one.
HttpRequestFramer::Head headOf(const QByteArray &text)
{
    HttpRequestFramer framer;
    framer.append(text);
    EXPECT_EQ(framer.next(), HttpRequestFramer::Event::Head) << text.toStdString();
    return framer.head();
}

// Four requests back to back that cover the accepted variety: no body, a length, chunks with an
// extension and a trailer, and an empty line before the last request line. Header names come in
// mixed case and one value is empty.
const QByteArray mixedStream = "GET /api/a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n"
                               "POST /api/b HTTP/1.1\r\ncontent-length: 5\r\nX-Empty:\r\n\r\nhello"
                               "PUT /api/c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n"
                               "\r\nDELETE /api/d HTTP/1.0\r\nContent-Length: 0\r\nA:  b  c \r\n\r\n";

} // namespace

TEST(RequestFramer, FollowsHeadsAndBodiesInAnyPieces)
{
    const QList<Framed> whole = frame(mixedStream);
    // A fatal check, because the lines below index the list up to 3.
    ASSERT_EQ(whole.size(), 4);
    EXPECT_EQ(whole[0].method, "GET");
    EXPECT_EQ(whole[0].target, "/api/a?x=1");
    EXPECT_EQ(whole[0].headers, (HttpHeaderList{{"Host", "h"}}));
    EXPECT_EQ(whole[1].body, "hello");
    // The header without a value is kept with an empty one. value(1) yields an empty pair if the
    // header is missing, so the comparison fails instead of reading past the list.
    EXPECT_EQ(whole[1].headers.value(1), (QPair<QByteArray, QByteArray>("X-Empty", "")));
    // Joined from the chunks "abc" and "de"; the sizes, the extension and the trailer leave no
    // trace in the body.
    EXPECT_EQ(whole[2].body, "abcde");
    EXPECT_EQ(whole[3].method, "DELETE");
    // Blanks around a value are cut off, while the two between b and c stay.
    EXPECT_EQ(whole[3].headers.value(1).second, "b  c");
    for (const Framed &f : whole) {
        EXPECT_EQ(f.refusal, 0);
    }
    // With pieces of 1 byte, every CRLF, chunk size and header name is torn apart; 64 lets a piece
    // hold the end of one request and the start of the next.
    for (qsizetype piece : {1, 2, 7, 64}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(frame(mixedStream, piece), whole);
    }
}

TEST(RequestFramer, SplitPointsDoNotChangeTheFraming)
{
    // Every place of one split, for a stream that is framed and for ones that are refused.
    const QByteArray streams[] = {
        mixedStream,
        "GET / HTTP/1.1\r\nA: b\r\n\r\nGET / HTTP/1.1\nA: b\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n1x\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nabcdGET / HTTP/1.1\r\nX : y\r\n\r\n",
        "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n",
    };
    for (const QByteArray &stream : streams) {
        SCOPED_TRACE(stream.toStdString());
        // The uncut stream is the yardstick. For the refused streams it also holds the requests
        // framed before the refusal, so a split may change neither the status nor what came out
        // earlier.
        const QList<Framed> whole = frame(stream);
        for (qsizetype at = 1; at < stream.size(); ++at)
            ASSERT_EQ(frameCut(stream, {at}), whole) << "split at " << at;
        // Two neighbouring cuts make three pieces, the middle one a single byte. This reaches
        // states where the framer gets one byte and must wait again, here at every third place.
        for (qsizetype at = 1; at + 1 < stream.size(); at += 3)
            ASSERT_EQ(frameCut(stream, {at, at + 1}), whole) << "one byte alone at " << at;
    }
}

TEST(RequestFramer, RefusesEveryUnclearForm)
{
    struct Case
    {
        const char *name;
        QByteArray stream;
        int status;
    };
    // The header value alone already has maxHeadBytes bytes, so the head is past the limit
    // whatever surrounds it.
    const QByteArray longHead = "GET / HTTP/1.1\r\nX: " + QByteArray(HttpRequestFramer::maxHeadBytes, 'a') + "\r\n\r\n";
    // The streams are judged with a body limit of 10. The NUL case passes its length, 28, because
    // a QByteArray made from a plain literal would stop at the NUL. In "chunks past the limit" 6 +
    // 5 = 11 bytes are announced, and the refusal comes at the second size line, before any of
    // that chunk's data. The size of sixteen digits is refused for its length, although its value
    // is only 1.
    const Case cases[] = {
        {"a blank before the colon", "POST / HTTP/1.1\r\nContent-Length : 5\r\n\r\nhello", 400},
        {"a tab before the colon", "GET / HTTP/1.1\r\nHost\t: h\r\n\r\n", 400},
        {"a folded line", "GET / HTTP/1.1\r\nX-A: b\r\n c\r\n\r\n", 400},
        {"a folded line with a tab", "GET / HTTP/1.1\r\nX-A: b\r\n\tc\r\n\r\n", 400},
        {"a line without a colon", "GET / HTTP/1.1\r\nnonsense\r\n\r\n", 400},
        {"an empty header name", "GET / HTTP/1.1\r\n: x\r\n\r\n", 400},
        {"the same length twice", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", 400},
        {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"a list of lengths", "POST / HTTP/1.1\r\nContent-Length: 1, 1\r\n\r\n", 400},
        {"letters in the length", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400},
        {"a negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"chunked and a length", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400},
        {"a coding other than chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 400},
        {"chunked after another coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 400},
        {"two coding headers", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        // HTTP/1.0 knows no chunked bodies; a 1.0 proxy would read it as unframed.
        {"chunked in HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400},
        {"a bare LF", "GET / HTTP/1.1\nHost: h\n\n", 400},
        {"a bare LF in a header", "GET / HTTP/1.1\r\nHost: h\nX: y\r\n\r\n", 400},
        {"a bare CR", "GET / HTTP/1.1\r\nHost: h\rX: y\r\n\r\n", 400},
        {"a NUL", QByteArray("GET / HTTP/1.1\r\nHost: h\0\r\n\r\n", 28), 400},
        {"an escape character", "GET / HTTP/1.1\r\nHost: \x1b\r\n\r\n", 400},
        {"a DEL", "GET / HTTP/1.1\r\nHost: \x7f\r\n\r\n", 400},
        {"a request line without a version", "GET /\r\n\r\n", 400},
        {"two blanks in the request line", "GET  / HTTP/1.1\r\n\r\n", 400},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", 400},
        {"HTTP/1.2", "GET / HTTP/1.2\r\n\r\n", 400},
        {"lower-case http", "GET / http/1.1\r\n\r\n", 400},
        {"a bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"a chunk size too long", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0000000000000001\r\n", 400},
        {"a chunk size past 64 bits",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n777777777777777777777777\r\n", 400},
        {"chunk data too long", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", 400},
        {"a chunk size with a bare LF", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\nab\r\n", 400},
        {"a head too long", longHead, 431},
        {"a head that does not end", "GET / HTTP/1.1\r\nX: " + QByteArray(HttpRequestFramer::maxHeadBytes, 'a'), 431},
        {"a length past the limit", "POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", 413},
        {"chunks past the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n5\r\n", 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 0 feeds the stream whole; pieces of 3 make the same refusal come out when the offending
        // bytes arrive bit by bit.
        for (qsizetype piece : {0, 3}) {
            const QList<Framed> framed = frame(c.stream, piece, 10);
            ASSERT_FALSE(framed.isEmpty());
            // The refusal is the last record, not always the first: a bad chunk is found after its
            // head was framed and recorded.
            EXPECT_EQ(framed.last().refusal, c.status);
        }
    }

    // The counterpart to the refusals: input at the very edge of a limit or of the grammar that
    // must still be accepted.
    struct Passing
    {
        const char *name;
        QByteArray stream;
        QByteArray body;
    };
    // The chunks hold 6 + 4 = 10 bytes, exactly the limit, with "Chunked" in another case and a
    // blank before the extension. For the longest head, 23 is what surrounds the value: 16 bytes
    // of request line with its CRLF, 3 of "X: " and 4 of the closing line ends.
    const Passing passing[] = {
        {"a length at the limit", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789", "0123456789"},
        {"chunks at the limit",
         "POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n6\r\n012345\r\n4 ;a=b\r\n6789\r\n0\r\n\r\n",
         "0123456789"},
        {"a head of exactly the limit",
         "GET / HTTP/1.1\r\nX: " + QByteArray(HttpRequestFramer::maxHeadBytes - 23, 'a') + "\r\n\r\n", ""},
        {"bytes past ASCII in a value", "GET / HTTP/1.1\r\nX: caf\xc3\xa9\r\n\r\n", ""},
    };
    for (const Passing &c : passing) {
        SCOPED_TRACE(c.name);
        const QList<Framed> framed = frame(c.stream, 5, 10);
        ASSERT_EQ(framed.size(), 1);
        EXPECT_EQ(framed[0].refusal, 0);
        EXPECT_EQ(framed[0].body, c.body);
    }
}

TEST(RequestFramer, PipelinedHeadsComeOneAtATime)
{
    HttpRequestFramer framer;
    // Three complete heads and the start of a fourth go in at once, so from here on a NeedMore can
    // mean either that the body was not asked for or that bytes are missing.
    framer.append("GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\nGET /3 HTTP/1.1\r\nConnection: close\r\n\r\nGET /4");
    for (const char *target : {"/1", "/2", "/3"}) {
        ASSERT_EQ(framer.next(), HttpRequestFramer::Event::Head);
        EXPECT_EQ(framer.head().target, QByteArrayView(target));
        // Until the body is asked for, nothing further is framed.
        EXPECT_EQ(framer.next(), HttpRequestFramer::Event::NeedMore);
        // These requests have no body, so a limit of 0 is enough; the call is still needed to get
        // the Request event and to move on to the next head.
        framer.readBody(0);
        ASSERT_EQ(framer.next(), HttpRequestFramer::Event::Request);
    }
    // head() still describes the third request after its Request event, until another head is
    // framed.
    EXPECT_TRUE(framer.head().closeAfter);
    EXPECT_EQ(framer.next(), HttpRequestFramer::Event::NeedMore);
    // "GET /4" is not a complete head but has begun, which headStarted() tells apart from a
    // connection that is merely idle.
    EXPECT_TRUE(framer.headStarted());
}

TEST(RequestFramer, ReadsWhetherTheConnectionStays)
{
    struct Case
    {
        QByteArray head;
        bool closeAfter;
    };
    // Without a Connection header HTTP/1.1 stays open and HTTP/1.0 closes. The header is read as a
    // list without regard to case, and a close in it wins over a keep-alive beside it.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: Keep-Alive, CLOSE\r\n\r\n", true},
        {"GET / HTTP/1.0\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        EXPECT_EQ(headOf(c.head).closeAfter, c.closeAfter);
    }
}

TEST(HeadChecks, DecideBeforeTheBodyIsRead)
{
    // The expected verdict for one head. status 0 lets the request go on; rate is what the rate
    // check answers when judgeHead asks it.
    struct Case
    {
        const char *name;
        QByteArray head;
        qint64 bodyLimit;
        bool rate;
        int status;
        bool largeBody;
        bool sendContinue;
    };
    const QByteArray expecting = "POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2000\r\n\r\n";
    const QByteArray expectingChunks =
        "POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-Continue\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Some cases break two rules to pin the order of the checks: a missing Host (400) comes before
    // the rate (429), and the rate before the size (413). A length counts as large above the 1000
    // passed below, so 2000 is large and 1000 is not. A chunked body has no length and is judged
    // by the route's limit instead: large with 1000000, not with 1000. The go-ahead is sent only
    // to an HTTP/1.1 request that has a body.
    const Case cases[] = {
        {"100-continue", expecting, 1000000, true, 0, true, true},
        {"100-continue, chunked", expectingChunks, 1000, true, 0, false, true},
        {"100-continue without a body", "GET / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n\r\n", 1000, true, 0,
         false, false},
        {"100-continue from HTTP/1.0", "POST / HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", 1000,
         true, 0, false, false},
        {"another expectation", "POST / HTTP/1.1\r\nHost: h\r\nExpect: something\r\nContent-Length: 5\r\n\r\n", 1000,
         true, 417, false, false},
        {"too many requests first", expecting, 10, false, 429, false, false},
        {"past the route's limit", expecting, 1999, true, 413, false, false},
        {"large chunks", expectingChunks, 1000000, true, 0, true, true},
        {"small", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\n", 1000000, true, 0, false, false},
        // RFC 9112: an HTTP/1.1 request names its host once; HTTP/1.0 may leave it out.
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 1000, true, 400, false, false},
        {"two Host headers", "GET / HTTP/1.1\r\nHost: a\r\nhost: a\r\n\r\n", 1000, true, 400, false, false},
        {"no Host before too many requests", "GET / HTTP/1.1\r\n\r\n", 1000, false, 400, false, false},
        {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", 1000, true, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HeadVerdict verdict = judgeHead(headOf(c.head), c.bodyLimit, 1000, [&] { return c.rate; });
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.largeBody, c.largeBody);
        EXPECT_EQ(verdict.sendContinue, c.sendContinue);
        // A refusal needs a text for the client; for a head that passes, the message is not looked
        // at.
        if (c.status != 0) {
            EXPECT_FALSE(verdict.message.isEmpty());
        }
    }
    // An empty rate check is allowed and refuses nothing. The message names the limit that was
    // exceeded, here by one byte: 2000 against 1999.
    EXPECT_EQ(judgeHead(headOf(expecting), 1999, 1000, {}).message,
              QStringLiteral("request body larger than 1999 bytes"));
}

// A request without a login may announce far less than the route takes from others: past the
// bound it is refused on its head with the answer of every body too large. Past [Api]
// MaxBodyBytes on an upload route it is the large body's check that refuses it (the caller is
// asked for its login); a chunked body is held to the bound as it comes.
TEST(HeadChecks, BoundWhatARequestWithoutALoginAnnounces)
{
    struct Case
    {
        const char *name;
        QByteArray head;
        qint64 bodyLimit;
        qint64 anonymousLimit;
        int status;
        bool largeBody;
    };
    // Builds a head that only announces a length. No body follows, as judgeHead needs none.
    const auto posting = [](qint64 length) {
        return "POST /api/login HTTP/1.1\r\nHost: h\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };
    const QByteArray chunked = "POST /api/login HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A length of 65536 passes and 65537 does not. An anonymousLimit of 0 means no such bound, so
    // the same megabyte then passes. The upload of 2000000 bytes is above the 1048576 given as
    // MaxBodyBytes and within its route's limit, so it goes on as a large body with status 0,
    // although it is far past the anonymous bound.
    const Case cases[] = {
        {"a login", posting(300), 1048576, 65536, 0, false},
        {"at the bound", posting(65536), 1048576, 65536, 0, false},
        {"past the bound", posting(65537), 1048576, 65536, 413, false},
        {"a megabyte", posting(1000000), 1048576, 65536, 413, false},
        {"past the route's own limit first", posting(2000000), 1048576, 65536, 413, false},
        {"the same with a login", posting(1000000), 1048576, 0, 0, false},
        {"chunked", chunked, 1048576, 65536, 0, false},
        {"an upload past MaxBodyBytes", posting(2000000), 28000000, 65536, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HeadVerdict verdict = judgeHead(headOf(c.head), c.bodyLimit, 1048576, {}, c.anonymousLimit);
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.largeBody, c.largeBody);
    }
    // The text names the bound that refused the request, 65536, and not the route's larger limit.
    EXPECT_EQ(judgeHead(headOf(posting(65537)), 1048576, 1048576, {}, 65536).message,
              QStringLiteral("request body larger than 65536 bytes"));

    // What bodies without a login hold at once: an eighth of the budget, an address a quarter
    // of that, and always room for one such body.
    RequestLimits limits;
    // With the values a RequestLimits starts with, the room is 8 MiB and one address may hold a
    // quarter of it, 2 MiB.
    EXPECT_EQ(limits.anonymousBodyBytes, 64 * 1024);
    EXPECT_EQ(limits.anonymousBodyRoom(), 8 * 1024 * 1024);
    EXPECT_EQ(limits.anonymousBodyShare(), 2 * 1024 * 1024);
    EXPECT_EQ(requestLimitsFor(ServerConfig()).anonymousBodyRoom(), 4 * 28027560 / 8);
    // An eighth of 300000 is 37500, less than one body of 65536 bytes, so the room is raised to
    // one body. The share, a quarter of that, is raised in the same way.
    limits.maxBufferedBodyBytes = 300000;
    EXPECT_EQ(limits.anonymousBodyRoom(), 65536);
    EXPECT_EQ(limits.anonymousBodyShare(), 65536);
    // Small bodies: a place for one at every connection, beside the ceiling.
    EXPECT_EQ(limits.smallBodyBytes, 4096);
    EXPECT_EQ(limits.smallBodyRoom(), 1024 * 4096);
}

TEST(RequestRate, CountsPerAddressAndSecond)
{
    // Two requests per second and address. Times are in milliseconds: 1000 and 1500 use up the
    // second, 1999 still falls into it, and 2000 begins a new one. The second address is counted
    // apart and gets through at 1999.
    RequestRateCounter counter(2);
    const QString a = QStringLiteral("192.0.2.1");
    const QString b = QStringLiteral("192.0.2.2");
    EXPECT_TRUE(counter.admit(a, 1000));
    EXPECT_TRUE(counter.admit(a, 1500));
    EXPECT_FALSE(counter.admit(a, 1999));
    EXPECT_TRUE(counter.admit(b, 1999));
    EXPECT_TRUE(counter.admit(a, 2000));

    // A limit of 0 switches the counter off: a thousand requests in the same millisecond are all
    // admitted.
    RequestRateCounter unlimited(0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(unlimited.admit(a, 0));
}

// Refusals without a login: a few a minute per address get lines, the rest are counted and
// handed out once their minute has ended, by the next refusal of the address or by the sweep.
TEST(RefusalLog, LogsAFewAMinuteAndCountsTheRest)
{
    RefusalLogThrottle throttle;
    const QString a = QStringLiteral("192.0.2.1");
    const QString b = QStringLiteral("192.0.2.2");
    const int few = RefusalLogThrottle::loggedPerMinute;
    // Starts at -1 so that the checks for 0 prove that admit() writes the count on every call,
    // even when there is nothing to report.
    qint64 ended = -1;
    for (int i = 0; i < few; ++i) {
        EXPECT_TRUE(throttle.admit(a, 1000 + i, ended)) << i;
        EXPECT_EQ(ended, 0);
    }
    // These 500 fall into the minute that began at 1000 and has used up its lines, so they are
    // only counted. They come back at 61000 as the count of the ended minute.
    for (int i = 0; i < 500; ++i)
        ASSERT_FALSE(throttle.admit(a, 2000 + i, ended)) << i;
    // Another address has its own minute.
    EXPECT_TRUE(throttle.admit(b, 3000, ended));
    // The first minute runs from 1000 up to 61000, so at 60999 it still has a millisecond to go.
    EXPECT_TRUE(throttle.takeEnded(60999).isEmpty()) << "a minute still running was handed out";

    // The next refusal after the minute is logged, with the count of the minute before.
    EXPECT_TRUE(throttle.admit(a, 61000, ended));
    EXPECT_EQ(ended, 500);
    // The refusal at 61000 already took one line of the new minute. With these few + 7 it holds
    // few + 8, of which few are logged and 8 counted.
    for (int i = 0; i < few + 7; ++i)
        throttle.admit(a, 61001, ended);

    // The sweep hands out minutes that ended with a count, once, and forgets quiet addresses.
    const QList<RefusalLogThrottle::Summary> swept = throttle.takeEnded(121000);
    // Only one summary, although two addresses were seen: the other had a single refusal, which
    // was logged, so it has no count to hand out.
    ASSERT_EQ(swept.size(), 1);
    EXPECT_EQ(swept.front().address, a);
    EXPECT_EQ(swept.front().count, 8);
    // The count was given out by the sweep before; a second sweep must not report it again.
    EXPECT_TRUE(throttle.takeEnded(200000).isEmpty());

    // At the end every count goes out, minute over or not.
    for (int i = 0; i < few + 3; ++i)
        throttle.admit(b, 300000, ended);
    // The minute of these refusals began one millisecond earlier. The second argument hands out
    // its count all the same, which would otherwise be lost at shutdown.
    const QList<RefusalLogThrottle::Summary> last = throttle.takeEnded(300001, true);
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last.front().count, 3);
}

TEST(RefusalLog, ClientTextIsCutWithItsLength)
{
    // 200 characters are the most that stay untouched. Longer text keeps its first 200 and gets an
    // ellipsis with the full length, so a huge input cannot fill the log.
    EXPECT_EQ(clippedClientText(QString(200, QLatin1Char('a'))), QString(200, QLatin1Char('a')));
    EXPECT_EQ(clippedClientText(QString(70000, QLatin1Char('a'))),
              QString(200, QLatin1Char('a')) + QStringLiteral("\u2026 (70000 characters)"));
    // A character outside the first plane across the cut is left out whole.
    const QString emoji = QString(199, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("bbb");
    // The emoji takes two UTF-16 units, at places 199 and 200, so a plain cut at 200 would leave
    // half of it. The text ends after 199 instead. The length counts units: 199 + 2 + 3 = 204.
    EXPECT_EQ(clippedClientText(emoji), QString(199, QLatin1Char('a')) + QStringLiteral("\u2026 (204 characters)"));
}

TEST(RequestLimitValues, FollowTheSettings)
{
    // One configuration is changed step by step, so each check below builds on the settings made
    // before it.
    ServerConfig config;
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 28027560);
    config.maxFileBytes = 0;
    // Without files the image size decides. The division comes first and drops the remainder:
    // 5242880 / 3 = 1747626, times 4 is 6990504, plus 262144 makes 7252648.
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 5242880 / 3 * 4 + 262144);
    config.maxImageBytes = 0;
    // With uploads of both kinds off, the configured maxBodyBytes is what remains.
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 1048576);
    config.maxBodyBytes = 10;
    // A setting of 10 is raised to the smallest limit allowed, 262144.
    EXPECT_EQ(requestLimitsFor(config).maxBodyBytes, 262144);
    config.requestsPerSecond = 0;
    EXPECT_EQ(requestLimitsFor(config).requestsPerSecond, 0);
    config.requestsPerSecond = -5;
    // A negative rate counts as 0, which means no limit.
    EXPECT_EQ(requestLimitsFor(config).requestsPerSecond, 0);
    const RequestLimits limits = requestLimitsFor(config);
    EXPECT_EQ(limits.keepAliveMs, 15000);
    EXPECT_EQ(limits.headTimeoutMs, 10000);
    EXPECT_EQ(limits.bodyTimeoutMs, 10000);
    EXPECT_EQ(limits.bodyMinBytesPerWindow, 65536);
    EXPECT_EQ(limits.maxConnectionsPerAddress, 256);
    EXPECT_EQ(limits.maxConnections, 1024);
    // Four bodies of 262144 bytes would make only 1 MiB, so the floor of 64 MiB applies. With the
    // default settings four of the largest bodies are more than that, and their sum is the budget.
    EXPECT_EQ(limits.maxBufferedBodyBytes, 64 * 1024 * 1024);
    EXPECT_EQ(requestLimitsFor(ServerConfig()).maxBufferedBodyBytes, 4 * 28027560);
    // One address may hold a quarter of the budget, which by default is exactly one body of the
    // largest size; from the floor of 64 MiB it is 16 MiB.
    EXPECT_EQ(requestLimitsFor(ServerConfig()).bodyShare(), 28027560);
    EXPECT_EQ(limits.bodyShare(), 16 * 1024 * 1024);
}

// Runs a server with one test route that answers with the size of the body it got. SetUp only
// prepares; the server starts with start(), so a test can still change the configuration.
class Limits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testCerts().ok) << testCerts().error.toStdString();
        // Routes other than the uploads take bodies of up to MaxBodyBytes.
        server.config().maxBodyBytes = 262144;
        // With images and files off, the limit is maxBodyBytes itself and does not grow to make
        // room for uploads.
        server.config().maxImageBytes = 0;
        server.config().maxFileBytes = 0;
        server.api().setTestRoutes([this](ApiServer &api) {
            api.addRoute(QStringLiteral("/test/size"), HttpMethod::Post, RouteAccess::anybody(),
                         ApiServer::GuardedHandler([this](const RouteContext &context) {
                             ++handled;
                             return HttpResponse(QJsonObject{{QStringLiteral("size"), context.request.body().size()}});
                         }));
        });
    }

    void start()
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    TestServer server;
    // Counts the runs of the test route, so a value of 0 shows that a refused request never
    // reached its handler.
    int handled = 0;
};

TEST_F(Limits, OversizedBodyIsRefusedBeforeItArrives)
{
    start();
    const qint64 limit = 262144;
    ASSERT_EQ(server.api().requestLimits().maxBodyBytes, limit);

    struct Case
    {
        const char *name;
        HttpCall call;
        QByteArray firstPart;
    };
    HttpCall byLength;
    byLength.method = "POST";
    byLength.path = "/test/size";
    // Content-Length has to stay the last header added: the accepted request further down is a
    // copy of this call with its last header replaced.
    byLength.header("Content-Type", "application/json").header("Content-Length", QByteArray::number(limit + 1));
    HttpCall byChunks;
    byChunks.method = "POST";
    byChunks.path = "/test/size";
    byChunks.header("Transfer-Encoding", "chunked");
    // The chunk size is written in hexadecimal, as the chunked coding requires: 262145 becomes
    // 40001. Both requests announce one byte too many and then send only 1000.
    const Case cases[] = {
        {"Content-Length", byLength, QByteArray(1000, 'x')},
        {"chunked", byChunks, QByteArray::number(limit + 1, 16) + "\r\n" + QByteArray(1000, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case, so the single log line expected below is that of this request.
        LogCapture log;
        auto client = server.httpsClient();
        // Only a small part of the body is sent: the answer must come without the rest.
        ASSERT_TRUE(client->sendHead(c.call, c.firstPart)) << client->lastError().toStdString();
        const HttpReply reply = client->readReply();
        ASSERT_EQ(reply.status, 413) << reply.error.toStdString();
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("request body larger than 262144 bytes"));
        EXPECT_EQ(reply.header("Content-Type"), "application/json");
        // The rest of the body was not read, so the next bytes on this connection could not be
        // told from a new request; it has to end here.
        EXPECT_EQ(reply.header("Connection"), "close");
        EXPECT_EQ(reply.header("Cache-Control"), "no-store");
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(reply.header("Strict-Transport-Security"), "max-age=31536000");
        EXPECT_TRUE(client->waitForClosed(5000));
        EXPECT_EQ(log.matching(QStringLiteral("127.0.0.1 POST /test/size -> 413")).size(), 1);
    }
    EXPECT_EQ(handled, 0);

    // A body of exactly the limit, sent in pieces, reaches the route.
    auto client = server.httpsClient();
    HttpCall full = byLength;
    full.headers.last().second = QByteArray::number(limit);
    const QByteArray body(limit, 'y');
    // The pieces are 100, 200000 and 62044 bytes, together exactly 262144.
    ASSERT_TRUE(client->sendHead(full, body.left(100)));
    ASSERT_TRUE(client->sendRaw(body.mid(100, 200000)));
    ASSERT_TRUE(client->sendRaw(body.mid(200100)));
    const HttpReply reply = client->readReply();
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    EXPECT_EQ(reply.json().value(QStringLiteral("size")).toInt(), limit);
    EXPECT_EQ(handled, 1);
}

TEST_F(Limits, KeepAliveConnectionsStayInStep)
{
    start();
    auto client = server.httpsClient();
    // Bodies of 1000, 6000 and 11000 bytes, each split after 10. A byte left over or taken too
    // much would spoil the next request on the same connection.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HttpCall call;
        call.method = "POST";
        call.path = "/test/size";
        const QByteArray body(1000 + round * 5000, 'z');
        call.header("Content-Length", QByteArray::number(body.size()));
        ASSERT_TRUE(client->sendHead(call, body.left(10)));
        ASSERT_TRUE(client->sendRaw(body.mid(10)));
        const HttpReply reply = client->readReply();
        ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
        EXPECT_EQ(reply.json().value(QStringLiteral("size")).toInt(), body.size());
        EXPECT_TRUE(client->isConnected());
    }
    // Two requests in one write.
    ASSERT_TRUE(client->sendRaw("GET /api/a HTTP/1.1\r\nHost: h\r\n\r\nPOST /test/size HTTP/1.1\r\nHost: h\r\n"
                                "Content-Length: 3\r\n\r\nabc"));
    // The answers must come in the order of the requests: first the 404 for the unknown path, then
    // the size of the second one's body.
    EXPECT_EQ(client->readReply().status, 404);
    const HttpReply second = client->readReply();
    EXPECT_EQ(second.status, 200) << second.error.toStdString();
    EXPECT_EQ(second.json().value(QStringLiteral("size")).toInt(), 3);
}

TEST_F(Limits, TooManyRequestsPerSecond)
{
    // Set before start(), because the limits are worked out from the configuration. Requests for
    // unknown paths count too: the two 404 answers use up the second.
    server.config().requestsPerSecond = 2;
    start();
    LogCapture log;
    auto client = server.httpsClient();
    EXPECT_EQ(client->get("/api/one").status, 404);
    EXPECT_EQ(client->get("/api/two").status, 404);
    const HttpReply third = client->get("/api/three");
    ASSERT_EQ(third.status, 429) << third.error.toStdString();
    EXPECT_EQ(third.errorMessage(), QStringLiteral("too many requests - try again in a moment"));
    EXPECT_EQ(third.header("Cache-Control"), "no-store");
    EXPECT_EQ(third.header("Retry-After"), "1");
    // The client may come back on the same connection.
    EXPECT_FALSE(client->waitForClosed(300));
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(log.matching(QStringLiteral("127.0.0.1 GET /api/three -> 429")).size(), 1)
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(IdleConnections, AreClosedAfterTheKeepAliveTime)
{
    TestServer server;
    server.config().httpsEnabled = false;
    server.enableHttp();
    // The usual keep-alive time is 15 seconds; the adjuster shortens it after the limits were
    // derived, as the test could not wait that long.
    server.api().setLimitAdjuster([](RequestLimits &limits) { limits.keepAliveMs = 200; });
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    auto client = server.httpClient();
    ASSERT_TRUE(client->connectToServer());
    EXPECT_EQ(client->get("/api/nothing").status, 404);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(client->waitForClosed(5000));
    // The idle time starts a little before this timer does, so slightly less than 200 ms may be
    // measured. The lower bound shows that the connection was not closed right after the answer.
    EXPECT_GE(timer.elapsed(), 150);
}
