/*
 * Feeds a byte stream to the request framer piece by piece and turns its events into a list of
 * records that can be compared between runs. A head event adds a record, the event after its body
 * completes that record, and a refusal adds a last record holding just a status. On the way, each
 * head and body is checked against the limits, so a broken rule aborts even when two runs agree.
 */
#pragma once

// What the two HTTP framing targets share: the framed requests of a stream fed in pieces,
// as a connection reads them.

#include "fuzz/fuzzsupport.h"

#include "server/api/requestlimits.h"

#include <QList>

struct FramedRequest
{
    QByteArray method;
    QByteArray target;
    HttpHeaderList headers;
    QByteArray body;
    int refusal = 0; // the status that ended the stream; 0 for a framed request

    // The refusal status counts too: a stream ending in 400 differs from one ending in 413 after
    // the same requests.
    bool operator==(const FramedRequest &o) const
    {
        return method == o.method && target == o.target && headers == o.headers && body == o.body
               && refusal == o.refusal;
    }
};

// ends: where each piece ends, rising; the last piece ends at the stream's end. A
// Content-Length past bodyLimit is refused with 413 before its body, as a connection does.
inline QList<FramedRequest> frameInPieces(QByteArrayView stream, const QList<qsizetype> &ends, qint64 bodyLimit)
{
    HttpRequestFramer framer;
    QList<FramedRequest> out;
    qsizetype from = 0;
    QList<qsizetype> all = ends;
    // With no ends given, this makes the whole stream one piece.
    all.append(stream.size());
    for (qsizetype end : all) {
        // Keeps sliced() within the stream: an end below from gives an empty piece, one past the
        // stream is cut to its size.
        end = qBound(from, end, stream.size());
        framer.append(stream.sliced(from, end - from));
        from = end;
        // One piece may complete several requests, so events are drained until the framer asks for
        // more bytes.
        for (;;) {
            const HttpRequestFramer::Event event = framer.next();
            if (event == HttpRequestFramer::Event::NeedMore)
                break;
            if (event == HttpRequestFramer::Event::Refused) {
                FramedRequest refused;
                refused.refusal = framer.refusalStatus();
                FUZZ_CHECK(refused.refusal == 400 || refused.refusal == 413 || refused.refusal == 431,
                           QString::number(refused.refusal));
                out.append(refused);
                return out;
            }
            if (event == HttpRequestFramer::Event::Head) {
                const HttpRequestFramer::Head &head = framer.head();
                FUZZ_CHECK(!head.method.isEmpty() && !head.target.isEmpty(), "a head has a method and a target");
                FUZZ_CHECK(head.contentLength >= 0, QString::number(head.contentLength));
                FUZZ_CHECK(!(head.chunked && head.contentLength > 0), "one framing of the body");
                FramedRequest request;
                // Copies the bytes, so the record does not depend on the framer's buffer as later
                // pieces arrive.
                request.method = head.method.toByteArray();
                request.target = head.target.toByteArray();
                const HttpRequest view(HttpMethod::Unknown, head.text, head.fields, QUrl(), QHostAddress());
                request.headers = view.headers();
                for (const auto &h : request.headers)
                    FUZZ_CHECK(!h.first.isEmpty() && !h.first.contains(' ') && !h.second.contains('\n'),
                               QString::fromLatin1(h.first));
                // Added before its body is read; if the stream ends or is refused midway, the
                // record stays with an empty body.
                out.append(request);
                // The bound on a request without a login only adds refusals of lengths past it.
                const qint64 anonymousLimit = qMax<qint64>(1, bodyLimit / 2);
                const HeadVerdict known = judgeHead(head, bodyLimit, bodyLimit, {});
                const HeadVerdict anonymous = judgeHead(head, bodyLimit, bodyLimit, {}, anonymousLimit);
                // With bodyLimit 4096 the anonymous limit is 2048: a length of 3000 may pass with
                // a login and get 413 without, but any other difference fails.
                FUZZ_CHECK(anonymous.status == known.status || (known.status == 0 && anonymous.status == 413),
                           QStringLiteral("%1 with a login, %2 without").arg(known.status).arg(anonymous.status));
                FUZZ_CHECK(anonymous.status != 0 || head.chunked || head.contentLength <= anonymousLimit,
                           QString::number(head.contentLength));
                // A chunked body declares no total length, so its bound is left to readBody below.
                if (!head.chunked && head.contentLength > bodyLimit) {
                    FramedRequest refused;
                    refused.refusal = 413;
                    out.append(refused);
                    return out;
                }
                framer.readBody(bodyLimit);
                continue;
            }
            const HttpRequestFramer::Head &head = framer.head();
            out.last().body = framer.takeBody();
            // A chunked body is held to the limit, a plain one to exactly its declared length.
            FUZZ_CHECK(head.chunked ? out.last().body.size() <= bodyLimit
                                    : out.last().body.size() == head.contentLength,
                       QString::number(out.last().body.size()));
        }
    }
    return out;
}
