#pragma once

// The answer every route handler returns: a status, a body with its type and any headers
// the route sets. The HTTP layer writes all of them, then adds the headers of its own
// (Content-Length, Date, Connection and the security headers).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <memory>

// The statuses by name. Any other number converts to it as well.
enum class HttpStatusCode : int {
    Continue = 100,
    Ok = 200,
    Created = 201,
    Accepted = 202,
    NoContent = 204,
    PartialContent = 206,
    MovedPermanently = 301,
    Found = 302,
    NotModified = 304,
    BadRequest = 400,
    Unauthorized = 401,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    RequestTimeout = 408,
    Conflict = 409,
    Gone = 410,
    LengthRequired = 411,
    PreconditionFailed = 412,
    PayloadTooLarge = 413,
    UnsupportedMediaType = 415,
    ExpectationFailed = 417,
    UnprocessableEntity = 422,
    Locked = 423,
    PreconditionRequired = 428,
    TooManyRequests = 429,
    RequestHeaderFieldsTooLarge = 431,
    InternalServerError = 500,
    NotImplemented = 501,
    BadGateway = 502,
    ServiceUnavailable = 503,
    GatewayTimeout = 504,
    InsufficientStorage = 507
};

class HttpResponse;

// An answer too large to make at once on the server's one thread (it would keep every other
// request waiting): it is made a slice at a time, and the HTTP layer answers other requests
// between its slices. An answer that reads a state of the database of its own lets writes be
// answered meanwhile; while one that holds writes (holdsWrites()) is being made no request but
// GET and HEAD is answered, so every slice reads the database as the first one found it.
class SlicedAnswer
{
public:
    // What a slice should take of the thread at most, in milliseconds: a request that comes
    // meanwhile waits no longer than a slice (and its own answer).
    static constexpr int sliceMs = 25;

    virtual ~SlicedAnswer() = default;
    // Does the next slice of the work; true once the answer is made (it may be a failure's).
    virtual bool next() = 0;
    // The answer, once next() said it is made; called once.
    virtual HttpResponse take() = 0;
    // Whether requests that may write wait until it is made: its slices read what the writes
    // would change.
    virtual bool holdsWrites() const { return true; }
};

class HttpResponse
{
public:
    using StatusCode = HttpStatusCode;
    using Header = QPair<QByteArray, QByteArray>;

    // No body and no type.
    explicit HttpResponse(StatusCode status = StatusCode::Ok);
    // The JSON in its compact form, as application/json.
    HttpResponse(const QJsonObject &json, StatusCode status = StatusCode::Ok);
    HttpResponse(const QJsonArray &json, StatusCode status = StatusCode::Ok);
    // A body of the given type as it is.
    HttpResponse(QByteArray mimeType, QByteArray body, StatusCode status = StatusCode::Ok);
    // A body that answers to other requests may be writing at the same time: it stays in
    // memory once while any of them holds it.
    HttpResponse(QByteArray mimeType, std::shared_ptr<const QByteArray> body, StatusCode status = StatusCode::Ok);

    // An answer made in slices (see SlicedAnswer): the HTTP layer writes what its take() gives.
    static HttpResponse sliced(std::shared_ptr<SlicedAnswer> slices);
    SlicedAnswer *slices() const { return slicedAnswer.get(); }
    std::shared_ptr<SlicedAnswer> takeSlices() { return std::move(slicedAnswer); }

    StatusCode statusCode() const { return answerStatus; }
    int status() const { return int(answerStatus); }
    const QByteArray &mimeType() const { return type; }
    const QByteArray &data() const { return body; }

    // Adds a header after those already set, also when one of that name is there.
    void addHeader(QByteArray name, QByteArray value);
    // Replaces every header of that name (compared without regard to case) by this one.
    void setHeader(const QByteArray &name, QByteArray value);
    void clearHeader(const QByteArray &name);
    bool hasHeader(const QByteArray &name) const;
    // The values of every header of that name, in the order they were set.
    QList<QByteArray> headers(const QByteArray &name) const;
    // Every header the route set, in the order it set them.
    const QList<Header> &headers() const { return headerList; }

private:
    StatusCode answerStatus = StatusCode::Ok;
    QByteArray type;
    QByteArray body;
    std::shared_ptr<const QByteArray> sharedBody; // holds body's bytes for others to find
    QList<Header> headerList;
    std::shared_ptr<SlicedAnswer> slicedAnswer;
};

// The reason phrase of a status line ("Not Found").
QByteArray reasonPhrase(int status);
