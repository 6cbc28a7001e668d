/*
 * Cuts the byte stream of one connection into HTTP requests and applies the limits on them. Bytes
 * appended to HttpRequestFramer are used up by next(), a state machine that stops at a complete
 * head, waits until readBody() sets the body limit, and reports the request once its body is
 * whole. Between those two steps judgeHead() weighs the head against limits such as the one
 * bodyLimitFor() finds. A refusal leaves the framer spent, because after a framing error nobody
 * can tell where the next request starts. The two counters at the end keep a window per address
 * and take the time from their caller.
 */
#include "server/api/requestlimits.h"

#include "server/api/apiserver.h"
#include "server/config/serverconfig.h"

#include <QUrl>

namespace {

// Bounds a chunk-size line with its extensions; takeLine() allows trailer lines the larger
// maxHeadBytes.
constexpr qsizetype maxChunkLineBytes = 4096;

// RFC 9110 token characters.
bool isTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61. Bytes from 0x80 up
    // stay above 'z', so they are no token characters.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

// Field values: visible characters, blanks and bytes past ASCII; no control character.
bool isValueChar(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

bool isHeaderBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isHeaderBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isHeaderBlank(text.back()))
        text.chop(1);
    return text;
}

bool parseLength(QByteArrayView digits, qint64 &length)
{
    // Eighteen digits stay below the qint64 maximum of about 9.2e18, so the loop cannot overflow.
    // Leading zeros count as digits too. On failure length may hold a partial value, which the
    // caller must not use.
    if (digits.isEmpty() || digits.size() > 18)
        return false;
    length = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + (c - '0');
    }
    return true;
}

} // namespace

QString malformedRequestText()
{
    return QStringLiteral("malformed request");
}

QString headTooLargeText()
{
    return QStringLiteral("request head larger than %1 bytes").arg(HttpRequestFramer::maxHeadBytes);
}

QString bodyTooLargeText(qint64 limit)
{
    return QStringLiteral("request body larger than %1 bytes").arg(limit);
}

QString tooManyRequestsText()
{
    return QStringLiteral("too many requests - try again in a moment");
}

QString hostRequiredText()
{
    return QStringLiteral("an HTTP/1.1 request names its host in exactly one Host header");
}

QString serverBusyText()
{
    return QStringLiteral("the server is busy - try again in a moment");
}

QString tooSlowText()
{
    return QStringLiteral("the request took too long");
}

QString methodNotSupportedText()
{
    return QStringLiteral("method not supported");
}

QString notLoggedInText()
{
    return QStringLiteral("You are not logged in.");
}

qint64 RequestLimits::bodyLimitFor(const QByteArray &method, const QByteArray &target) const
{
    const qint64 fallback = defaultBodyBytes > 0 ? defaultBodyBytes : maxBodyBytes;
    if (routeBodyBytes.isEmpty())
        return fallback;
    // The path as the router matches it: without the query, %xx of unreserved characters decoded.
    const QByteArray key = method + ' ' + QUrl::fromEncoded(target).path().toUtf8();
    // A route's own limit wins even when it is 0, which judgeHead() and readBody() take as no
    // limit.
    const auto own = routeBodyBytes.constFind(key);
    return own != routeBodyBytes.cend() ? own.value() : fallback;
}

RequestLimits requestLimitsFor(const ServerConfig &config)
{
    // The routes declare their own limits: an API object that is never started registers
    // them, and opens nothing.
    ApiServer probe(config);
    return probe.limitsOfRoutes();
}

QByteArrayView HttpRequestFramer::Head::value(QByteArrayView name) const
{
    // Fields hold offsets into text, not pointers, so the views are cut anew from this head's own
    // text.
    const QByteArrayView all(text);
    for (const HttpHeaderField &f : fields) {
        if (sameTextNoCase(all.sliced(f.nameAt, f.nameSize), name))
            return all.sliced(f.valueAt, f.valueSize);
    }
    return QByteArrayView();
}

HttpRequestFramer::Event HttpRequestFramer::refuse(int status)
{
    // Spent is final: next() answers Refused from here on, whatever is appended later.
    state = State::Spent;
    refusal = status;
    return Event::Refused;
}

void HttpRequestFramer::compact()
{
    // Moving the rest on every call would copy a long buffer again and again, so it moves only
    // when the used part is over 64 KiB or over half. With pos 100, a buffer of 150 bytes is
    // shifted and one of 300 is left alone. scanned counts from pos and stays right either way.
    if (pos == 0)
        return;
    if (pos >= buffer.size()) {
        buffer.resize(0); // keeps the allocation for the next request
        pos = 0;
    } else if (pos > 65536 || pos * 2 > buffer.size()) {
        buffer.remove(0, pos);
        pos = 0;
    }
}

bool HttpRequestFramer::takeLine(QByteArrayView &line, bool &failed)
{
    const qsizetype maxLine = state == State::Trailer ? maxHeadBytes : maxChunkLineBytes;
    const qsizetype end = buffer.indexOf('\n', pos);
    if (end < 0) {
        // Without a line feed the line may still be on its way; it has failed only when the
        // pending bytes already exceed the bound.
        failed = buffer.size() - pos > maxLine;
        return false;
    }
    // The test for end == pos comes first, as the byte before it would belong to an earlier line
    // or lie before the buffer.
    if (end == pos || buffer.at(end - 1) != '\r' || end - pos > maxLine) {
        failed = true;
        return false;
    }
    // The view points into buffer, so callers must be done with it before they compact or append.
    line = QByteArrayView(buffer).sliced(pos, end - 1 - pos);
    for (char c : line) {
        if (!isValueChar(static_cast<unsigned char>(c))) {
            failed = true;
            return false;
        }
    }
    // pos moves only for a whole valid line; an unfinished one is read again from its start.
    pos = end + 1;
    return true;
}

HttpRequestFramer::Event HttpRequestFramer::nextHead()
{
    // Must come before data is taken below, since it can move the bytes.
    compact();
    // Empty lines before a request line are passed over (some clients end a body with one).
    while (scanned == 0 && buffer.size() - pos >= 2 && buffer.at(pos) == '\r' && buffer.at(pos + 1) == '\n')
        pos += 2;
    // A lone CR may be half of an empty line. Returning before scanned moves lets the loop above
    // skip the pair once its LF has come.
    if (pos == buffer.size() || (buffer.size() - pos == 1 && buffer.at(pos) == '\r'))
        return Event::NeedMore;
    const char *data = buffer.constData() + pos;
    const qsizetype available = buffer.size() - pos;
    // Only the first maxHeadBytes are searched, so the verdict does not hang on how much
    // of a too long head has come.
    const qsizetype searchEnd = qMin(available, maxHeadBytes);
    qsizetype end = -1;
    // Jumps from one LF to the next, starting where the last call stopped. For "GET / HTTP/1.1"
    // and an empty line, the LFs are at 15 and 17; the second has CR LF CR before it, so end is
    // 17, headSize 18 and the parsed text 14 bytes.
    for (qsizetype i = scanned; i < searchEnd; ++i) {
        const void *hit = memchr(data + i, '\n', size_t(searchEnd - i));
        if (!hit)
            break;
        i = static_cast<const char *>(hit) - data;
        // Looking back may reach bytes before scanned, which are still there, so a CRLF split over
        // two reads is recognised. The head is cleared so that a refusal does not show the
        // previous request's.
        if (i == 0 || data[i - 1] != '\r') {
            current = Head();
            return refuse(400);
        }
        if (i >= 3 && data[i - 2] == '\n' && data[i - 3] == '\r') {
            end = i;
            break;
        }
    }
    if (end < 0) {
        scanned = searchEnd;
        // A head of exactly maxHeadBytes, its empty line included, was found above; only one with
        // no end within that many bytes gets here.
        if (available >= maxHeadBytes) {
            current = Head();
            return refuse(431);
        }
        return Event::NeedMore;
    }
    scanned = 0;
    const qsizetype headSize = end + 1;
    // The four bytes cut off are the last line's CRLF and the empty line. parseHead() copies the
    // text, so the head outlives later changes to buffer.
    const bool parsed = parseHead(QByteArrayView(data, headSize - 4));
    pos += headSize;
    if (!parsed)
        return refuse(400);
    state = State::AwaitBody;
    return Event::Head;
}

bool HttpRequestFramer::parseHead(QByteArrayView text)
{
    current = Head();
    current.text = text.toByteArray();
    // method, target and host become views into current.text, which must not be changed while they
    // are in use.
    const QByteArrayView all(current.text);
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Line ends are CRLF pairs; every other control character, a lone CR included, is refused.
        const auto u = static_cast<unsigned char>(all.at(i));
        if (isValueChar(u))
            continue;
        if (u == '\r' && i + 1 < all.size() && all.at(i + 1) == '\n') {
            ++i;
            continue;
        }
        return false;
    }
    qsizetype lineEnd = all.indexOf("\r\n");
    const QByteArrayView requestLine = lineEnd < 0 ? all : all.first(lineEnd);
    // method SP target SP HTTP/1.x, one blank each.
    const qsizetype firstBlank = requestLine.indexOf(' ');
    // Zero means a leading blank and so an empty method; a negative index means no blank at all.
    if (firstBlank <= 0)
        return false;
    const qsizetype secondBlank = requestLine.indexOf(' ', firstBlank + 1);
    if (secondBlank < 0 || secondBlank == firstBlank + 1)
        return false;
    current.method = requestLine.first(firstBlank);
    for (char c : current.method) {
        if (!isTokenChar(static_cast<unsigned char>(c)))
            return false;
    }
    current.target = requestLine.sliced(firstBlank + 1, secondBlank - firstBlank - 1);
    for (char c : current.target) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    // Any further blank ends up in here and fails the comparison: "GET /a b HTTP/1.1" leaves "b
    // HTTP/1.1".
    const QByteArrayView version = requestLine.sliced(secondBlank + 1);
    if (version == QByteArrayView("HTTP/1.1"))
        current.minorVersion = 1;
    else if (version == QByteArrayView("HTTP/1.0"))
        current.minorVersion = 0;
    else
        return false;

    // These catch repeated framing headers: a second Content-Length is refused even when it
    // repeats the same number.
    bool lengthSeen = false;
    bool codingSeen = false;
    bool close = false;
    bool keepAlive = false;
    while (lineEnd >= 0) {
        const qsizetype start = lineEnd + 2;
        lineEnd = all.indexOf("\r\n", start);
        const QByteArrayView line = lineEnd < 0 ? all.sliced(start) : all.sliced(start, lineEnd - start);
        if (line.isEmpty() || isHeaderBlank(line.front()))
            return false; // an empty line inside the head, or a folded one
        // The name ends at the first character that is no token character. That must be the colon,
        // so "Host : a" is refused.
        qsizetype colon = 0;
        while (colon < line.size() && isTokenChar(static_cast<unsigned char>(line.at(colon))))
            ++colon;
        if (colon == 0 || colon == line.size() || line.at(colon) != ':')
            return false;
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
        HttpHeaderField field;
        field.nameAt = start;
        field.nameSize = colon;
        // Offsets count from the start of the head. With "Host: a" right after "GET / HTTP/1.1",
        // the name is at 16 with size 4 and the value at 22 with size 1. An empty value points at
        // the end of its line.
        field.valueAt = value.isEmpty() ? start + line.size() : value.data() - all.data();
        field.valueSize = value.size();
        current.fields.append(field);

        if (sameTextNoCase(name, "content-length")) {
            if (lengthSeen || !parseLength(value, current.contentLength))
                return false;
            lengthSeen = true;
        } else if (sameTextNoCase(name, "transfer-encoding")) {
            // Only the single coding "chunked" passes; a list such as "gzip, chunked" is refused.
            if (codingSeen || !sameTextNoCase(value, "chunked"))
                return false;
            codingSeen = true;
            current.chunked = true;
        } else if (sameTextNoCase(name, "connection")) {
            // The value is a comma-separated list, and options add up over several Connection
            // headers.
            for (QByteArrayView rest = value; !rest.isEmpty();) {
                const qsizetype comma = rest.indexOf(',');
                const QByteArrayView option = trimmedBlanks(comma < 0 ? rest : rest.first(comma));
                close = close || sameTextNoCase(option, "close");
                keepAlive = keepAlive || sameTextNoCase(option, "keep-alive");
                rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
            }
        } else if (sameTextNoCase(name, "expect")) {
            if (sameTextNoCase(value, "100-continue"))
                current.expectContinue = true;
            else
                current.expectOther = true;
        } else if (sameTextNoCase(name, "host")) {
            // Every Host header is counted but only the first is kept; judgeHead() uses the count
            // to refuse none or several under HTTP/1.1.
            if (current.hostCount++ == 0)
                current.host = value;
        }
    }
    // With both headers the body would have two possible ends, and the rest of the stream could be
    // read in two ways.
    if (lengthSeen && codingSeen)
        return false;
    // HTTP/1.0 has no chunked bodies: a 1.0 peer in front of us would frame it differently.
    if (codingSeen && current.minorVersion == 0)
        return false;
    // "close" wins over "keep-alive" in both versions.
    current.closeAfter = close || (current.minorVersion == 0 && !keepAlive);
    // A client of HTTP/1.0 does not know "100 Continue" and sends its body anyway.
    if (current.minorVersion == 0)
        current.expectContinue = false;
    return true;
}

void HttpRequestFramer::readBody(qint64 bodyLimit)
{
    // Has an effect only once per head, after Event::Head. The previous body must have been taken
    // by now, as it is cleared below.
    if (state != State::AwaitBody)
        return;
    limit = bodyLimit;
    body = QByteArray();
    remaining = current.contentLength;
    if (current.chunked) {
        state = State::ChunkSize;
    } else {
        // Memory follows what arrives: an announced length alone takes none.
        if (remaining > 0 && limit > 0 && remaining <= limit)
            body.reserve(qsizetype(qMin<qint64>(remaining, 256 * 1024)));
        state = State::Body;
    }
}

HttpRequestFramer::Event HttpRequestFramer::next()
{
    // A break from the switch goes round again with the new state, so one call uses as much of the
    // buffer as it can; a return hands control to the caller.
    for (;;) {
        switch (state) {
        case State::Spent:
            return Event::Refused;
        // Body bytes may already be buffered, but they are not touched until readBody() has set
        // the limit.
        case State::AwaitBody:
            return Event::NeedMore;
        case State::Head:
            return nextHead();
        case State::Body:
        case State::ChunkData: {
            // Takes no more than this body or chunk still needs, so the bytes of a following
            // request stay in the buffer. With a length of 0, n is 0 and the request is complete
            // at once.
            const qsizetype n = qsizetype(qMin<qint64>(remaining, buffer.size() - pos));
            body.append(buffer.constData() + pos, n);
            pos += n;
            remaining -= n;
            if (remaining > 0) {
                compact();
                return Event::NeedMore;
            }
            if (state == State::Body) {
                state = State::Head;
                return Event::Request;
            }
            state = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd:
            // The CRLF after chunk data is not part of the body; both bytes are awaited before
            // either is judged.
            if (buffer.size() - pos < 2)
                return Event::NeedMore;
            if (buffer.at(pos) != '\r' || buffer.at(pos + 1) != '\n')
                return refuse(400);
            pos += 2;
            state = State::ChunkSize;
            break;
        case State::ChunkSize: {
            QByteArrayView line;
            bool failed = false;
            if (!takeLine(line, failed)) {
                if (failed)
                    return refuse(400);
                compact();
                return Event::NeedMore;
            }
            // Reads the leading hex digits: "1F4;x=1" gives 3 digits, size 256 + 240 + 4 = 500,
            // and leaves ";x=1" as the extension.
            qsizetype digits = 0;
            qint64 size = 0;
            while (digits < line.size()) {
                const char c = line.at(digits);
                const int v = (c >= '0' && c <= '9')                     ? c - '0'
                              : ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') ? (c | 0x20) - 'a' + 10
                                                                         : -1;
                if (v < 0)
                    break;
                // Past 15 digits the size is refused below; it must not overflow first.
                if (digits < 15)
                    size = size * 16 + v;
                ++digits;
            }
            if (digits == 0 || digits > 15)
                return refuse(400);
            // After the size only chunk extensions: ";name=value", maybe after blanks.
            const QByteArrayView rest = trimmedBlanks(line.sliced(digits));
            if (!rest.isEmpty() && rest.front() != ';')
                return refuse(400);
            // A chunk of size 0 ends the body; trailer lines up to an empty one follow.
            if (size == 0) {
                state = State::Trailer;
                trailerBytes = 0;
                break;
            }
            // Judged on the announced size, before any of the chunk is stored: with limit 1000 and
            // 900 bytes held, a chunk of 200 is refused. Fifteen hex digits stay below 2^60, so
            // the sum cannot overflow.
            if (limit > 0 && qint64(body.size()) + size > limit)
                return refuse(413);
            remaining = size;
            state = State::ChunkData;
            break;
        }
        case State::Trailer: {
            QByteArrayView line;
            bool failed = false;
            const qsizetype before = pos;
            if (!takeLine(line, failed)) {
                // The bound covers all trailer lines together, the unfinished one included, so
                // many short lines cannot add up past it.
                if (failed || trailerBytes + (buffer.size() - pos) > maxHeadBytes)
                    return refuse(400);
                return Event::NeedMore;
            }
            trailerBytes += pos - before;
            if (trailerBytes > maxHeadBytes)
                return refuse(400);
            if (line.isEmpty()) {
                state = State::Head;
                return Event::Request;
            }
            // Trailer fields are read over and dropped; they must still be fields.
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || isHeaderBlank(line.front()))
                return refuse(400);
            // A blank before the colon fails here, as it does in a head.
            for (char c : line.first(colon)) {
                if (!isTokenChar(static_cast<unsigned char>(c)))
                    return refuse(400);
            }
            break;
        }
        }
    }
}

HeadVerdict judgeHead(const HttpRequestFramer::Head &head, qint64 bodyLimit, qint64 plainBodyLimit,
                      const std::function<bool()> &rateAdmits, qint64 anonymousLimit)
{
    // Status 0 means go on; the first check that fails sets the answer and ends the judgement.
    HeadVerdict verdict;
    if (head.minorVersion == 1 && head.hostCount != 1) {
        verdict.status = 400;
        verdict.message = hostRequiredText();
        return verdict;
    }
    if (rateAdmits && !rateAdmits()) {
        verdict.status = 429;
        verdict.message = tooManyRequestsText();
        return verdict;
    }
    if (head.expectOther) {
        verdict.status = 417;
        verdict.message = QStringLiteral("only the expectation 100-continue is supported");
        return verdict;
    }
    // A chunked head has contentLength 0 and passes here; its size is checked chunk by chunk in
    // next().
    if (bodyLimit > 0 && head.contentLength > bodyLimit) {
        verdict.status = 413;
        verdict.message = bodyTooLargeText(bodyLimit);
        return verdict;
    }
    // Only the upload routes take more than [Api] MaxBodyBytes; nobody who may not use the
    // route may make the server hold that much.
    verdict.largeBody =
        plainBodyLimit > 0 && bodyLimit > plainBodyLimit && (head.chunked || head.contentLength > plainBodyLimit);
    // A caller without a login is refused that on its head (above); below it, what it may
    // announce is far less than the route takes from others.
    if (!verdict.largeBody && anonymousLimit > 0 && head.contentLength > anonymousLimit) {
        verdict.status = 413;
        verdict.message = bodyTooLargeText(anonymousLimit);
        return verdict;
    }
    // With no body to come, the client has nothing to wait for and no "100 Continue" is sent.
    verdict.sendContinue = head.expectContinue && (head.chunked || head.contentLength > 0);
    return verdict;
}

RequestRateCounter::RequestRateCounter(int perSecond) : perSecond(perSecond) { }

bool RequestRateCounter::admit(const QString &address, qint64 nowMs)
{
    if (perSecond < 1)
        return true;
    // Windows that ended long ago are dropped now and then, so the table stays small.
    if (windows.size() > 4096) {
        // Runs only above 4096 addresses and drops just the windows that are over, so nobody's
        // running count is lost.
        for (auto it = windows.begin(); it != windows.end();) {
            if (nowMs - it->startMs >= 1000)
                it = windows.erase(it);
            else
                ++it;
        }
    }
    // An unknown address gets an empty window here, which the count of 0 starts. The second runs
    // from the address's first request: with perSecond 2, requests at 0 and 300 ms pass, 600 is
    // refused and 1000 opens a new window. Refused requests do not prolong it.
    Window &window = windows[address];
    if (window.count == 0 || nowMs - window.startMs >= 1000) {
        window.startMs = nowMs;
        window.count = 0;
    }
    if (window.count >= perSecond)
        return false;
    ++window.count;
    return true;
}

bool RefusalLogThrottle::admit(const QString &address, qint64 nowMs, qint64 &ended)
{
    ended = 0;
    // With 13 refusals in one window, ten return true and three are counted. If the address is
    // refused again after the window has ended, ended becomes 3 and a new window starts.
    Window &window = windows[address];
    if (window.logged == 0 || nowMs - window.startMs >= windowMs) {
        ended = window.unlogged;
        window = Window{nowMs, 0, 0};
    }
    if (window.logged < loggedPerMinute) {
        ++window.logged;
        return true;
    }
    ++window.unlogged;
    return false;
}

QList<RefusalLogThrottle::Summary> RefusalLogThrottle::takeEnded(qint64 nowMs, bool everything)
{
    QList<Summary> summaries;
    for (auto it = windows.begin(); it != windows.end();) {
        // Each count is reported once: either admit() hands it out when it restarts the window, or
        // it is taken here.
        const bool over = nowMs - it->startMs >= windowMs;
        if (!over && !everything) {
            ++it;
            continue;
        }
        if (it->unlogged > 0)
            summaries.append(Summary{it.key(), it->unlogged});
        if (over) {
            it = windows.erase(it);
        } else {
            // A window still running keeps its logged count, so asking for everything does not
            // give the address ten new lines.
            it->unlogged = 0;
            ++it;
        }
    }
    return summaries;
}
