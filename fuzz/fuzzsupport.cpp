#include "fuzz/fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *folder = nullptr;

void dropMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "vellart-fuzz";
    static char *argv[] = {name, nullptr};
    // Lives for the whole process, as in the server.
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
    qInstallMessageHandler(dropMessage);
    folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vellart-fuzz-XXXXXX"));
    if (!folder->isValid() || !QDir::setCurrent(folder->path())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::abort();
    }
    std::atexit([] { delete folder; });
    return 0;
}

QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString fuzzFolder()
{
    return folder->path();
}

QString fuzzWriteFile(const QString &name, const QByteArray &data)
{
    const QString path = QDir(folder->path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

QStringList fuzzSplitTexts(const QByteArray &data)
{
    QStringList texts;
    QByteArray current;
    for (char c : data) {
        if (c == '\0' || c == '\n') {
            texts << QString::fromUtf8(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    texts << QString::fromUtf8(current);
    return texts;
}
