// What the schedule reads from outside: start and from times, hours, and the PUT body of the
// /job routes. The first byte picks the reader, the rest is its input.
#include "fuzz/fuzzsupport.h"

#include "server/machines/schedule.h"
#include "server/machines/scheduleroutes.h"

#include <QJsonDocument>
#include <QTimeZone>

namespace {

void readTimes(const QString &text)
{
    const QDateTime time = ParseScheduleTime(text);
    if (time.isValid()) {
        const QString stored = FormatScheduleTime(time);
        FUZZ_CHECK(stored.endsWith(QLatin1Char('Z')), "a stored time is UTC");
        // What is stored reads back as itself: every entry carries the same form.
        FUZZ_CHECK(FormatScheduleTime(ParseScheduleTime(stored)) == stored, "a stored time reads back");
    }
    const qint64 seconds = HoursToSeconds(text);
    FUZZ_CHECK(seconds >= 0 && seconds % 36 == 0, "hours are whole hundredths, never negative");
    // The next free start is never before the start asked for, whatever the hours.
    const QDateTime from = QDateTime::fromSecsSinceEpoch(1714978992, QTimeZone::utc());
    CDBRecord_ScheduleEntry entry;
    entry.ID = QStringLiteral("E1");
    entry.Hours = text;
    entry.StartsAt = FormatScheduleTime(time.isValid() ? time : from);
    entry.EndsAt = FormatScheduleTime((time.isValid() ? time : from).addSecs(seconds));
    const QDateTime start = NextFreeStart({entry}, from, seconds, QString());
    FUZZ_CHECK(start.isValid() && start >= from, "the next free start is not earlier");
}

} // namespace

FUZZ_TARGET(schedule_inputs)(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzzBytes(data + 1, size - 1);
    CScheduleOwnerRequest request;
    QString error;
    switch (data[0] % 2) {
    case 0:
        readTimes(QString::fromUtf8(bytes));
        break;
    default: {
        const QJsonObject body = QJsonDocument::fromJson(bytes).object();
        if (ReadScheduleOwnerBody(body, request, error)) {
            FUZZ_CHECK(request.ownerTable == QLatin1String("assemblies") || request.ownerTable == QLatin1String("jobs"),
                       "only assemblies and jobs are taken");
            FUZZ_CHECK(!request.ownerId.isEmpty() && request.ownerId.size() <= 200 && request.startsAt.size() <= 200,
                       "the values are bounded");
        } else {
            FUZZ_CHECK(!error.isEmpty(), "a refusal says why");
        }
        break;
    }
    }
    return 0;
}
