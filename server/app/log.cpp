#include "server/app/log.h"

#include "server/db/privatefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The log mutex is never held while logging (it is not recursive); the platform layer may
// log while holding its own mutex, so this one is always taken second.
struct LogState
{
    QMutex mutex;
    bool console = false;
    QString path;
    std::unique_ptr<QFile> file;
    bool installed = false;
};

LogState &state()
{
    static LogState instance;
    return instance;
}

// Caller holds the log mutex.
bool openFile(QString &error)
{
    LogState &log = state();
    log.file.reset();
    if (log.path.isEmpty())
        return true;
    MakePrivateFolder(QFileInfo(log.path).absolutePath());
    auto file = std::make_unique<QFile>(log.path);
    // Unbuffered: every line is written at once anyway, so Qt's buffer would only add a copy.
    // A new log is readable by the server's account only: its lines name users and records.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = QStringLiteral("cannot open log file %1: %2").arg(log.path, file->errorString());
        return false;
    }
    // A log made by an earlier version may be readable by others.
    MakeFilePrivate(log.path);
    log.file = std::move(file);
    return true;
}

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO ";
    case QtWarningMsg:
        return "WARN ";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "?    ";
}

// The local time as "yyyy-MM-dd HH:mm:ss.zzz". The text up to the seconds is made once per
// second: QDateTime's formatting and time-zone look-up cost more than the rest of a request's
// log line, and a local time changes its offset only at a whole second. Caller holds the log
// mutex.
QByteArray localTimeText()
{
    static qint64 cachedSecond = -1;
    static QByteArray cachedText;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now / 1000;
    if (second != cachedSecond) {
        cachedText =
            QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        cachedSecond = second;
    }
    const int millis = int(now % 1000);
    QByteArray text;
    text.reserve(cachedText.size() + 4);
    text += cachedText;
    text += '.';
    text += char('0' + millis / 100);
    text += char('0' + millis / 10 % 10);
    text += char('0' + millis % 10);
    return text;
}

// Control characters, and the invisible and direction-changing format characters (Unicode
// category Cf), which could make a line read differently from what it holds.
bool needsEscape(char32_t u)
{
    return u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029
           || (u >= 0xad && QChar::category(u) == QChar::Other_Format);
}

} // namespace

namespace Log {

bool install(const LogOptions &options, QString &error)
{
    LogState &log = state();
    bool opened = false;
    {
        QMutexLocker locker(&log.mutex);
        log.console = options.console;
        log.path = options.file;
        opened = openFile(error);
    }
    qInstallMessageHandler(messageHandler);
    log.installed = true;
    if (!opened) {
        qCritical().noquote() << error;
        return false;
    }
    return true;
}

void reopen()
{
    LogState &log = state();
    QString error;
    bool opened = true;
    {
        QMutexLocker locker(&log.mutex);
        if (!log.path.isEmpty())
            opened = openFile(error);
    }
    if (!opened)
        qCritical().noquote() << error;
}

void shutdown()
{
    LogState &log = state();
    if (!log.installed)
        return;
    qInstallMessageHandler(nullptr);
    log.installed = false;
    QMutexLocker locker(&log.mutex);
    log.file.reset();
}

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QString escaped = escapeLogText(message);
    LogState &log = state();
    QMutexLocker locker(&log.mutex);
    if (!log.console && !log.file)
        return;
    // The time and the level are ASCII: only the message needs converting.
    const QByteArray time = localTimeText();
    const char *const level = levelWord(type);
    // One buffer per line: the request log writes a line for every answer.
    const auto line = [&](const QByteArray &text) {
        QByteArray bytes;
        bytes.reserve(time.size() + qsizetype(std::strlen(level)) + text.size() + 5);
        bytes.append(time).append(" [").append(level).append("] ").append(text).append('\n');
        return bytes;
    };
    if (log.console) {
        const QByteArray bytes = line(escaped.toLocal8Bit());
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (log.file) {
        log.file->write(line(escaped.toUtf8()));
        log.file->flush();
    }
}

} // namespace Log

QString escapeLogText(const QString &text)
{
    // Nearly every line has nothing to escape: it is then passed on without a copy. A
    // surrogate may start a format character beyond the first plane.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate() || needsEscape(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        switch (u) {
        case u'\t':
            out += QLatin1String("\\t");
            continue;
        case u'\n':
            out += QLatin1String("\\n");
            continue;
        case u'\r':
            out += QLatin1String("\\r");
            continue;
        default:
            break;
        }
        char32_t point = u;
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        if (needsEscape(point))
            out += QStringLiteral("\\x%1").arg(uint(point), 2, 16, QLatin1Char('0'));
        else
            out += text.mid(i, units);
        i += units - 1;
    }
    return out;
}
