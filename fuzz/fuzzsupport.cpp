/*
 * Runs one registered fuzz function per process. Static initialisers fill a name table, the
 * start-up hook picks one entry by the program's file name, and each input then goes to that
 * entry. The chosen function and the temporary folder are null until the start-up hook has run, so
 * the input hook and the folder helpers depend on it having come first.
 */
#include "fuzz/fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <string>

namespace {

QTemporaryDir *folder = nullptr;
FuzzTarget chosenTarget = nullptr;

// Filled by the targets' static initialisers, before main.
std::map<std::string, FuzzTarget> &fuzzTargets()
{
    // Built on first use, so a registration from another source file works whatever order the
    // static initialisers run in.
    static std::map<std::string, FuzzTarget> targets;
    return targets;
}

// The target named by the program's own name: fuzz_<name>.
FuzzTarget chooseTarget(const char *programPath)
{
    const char *slash = std::strrchr(programPath, '/');
    std::string name = slash ? slash + 1 : programPath;
    const std::string prefix = "fuzz_";
    // "/out/fuzz_http_split" looks up "http_split"; a name without the prefix is looked up as it
    // stands.
    if (name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    const auto found = fuzzTargets().find(name);
    if (found != fuzzTargets().end())
        return found->second;
    std::fprintf(stderr, "no fuzz target is named \"%s\"; run this program as fuzz_<target>, one of:\n", name.c_str());
    for (const auto &target : fuzzTargets())
        std::fprintf(stderr, "  fuzz_%s\n", target.first.c_str());
    std::exit(2);
}

void dropMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

bool fuzzRegisterTarget(const char *name, FuzzTarget target)
{
    // A second registration under the same name replaces the first.
    fuzzTargets()[name] = target;
    return true;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***programArguments)
{
    chosenTarget = chooseTarget((*programArguments)[0]);
    // QCoreApplication keeps references to argc and argv, so both must outlive this call.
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
    // Removes the folder on a normal exit; abort() skips exit handlers, so a failed check leaves
    // its files behind.
    std::atexit([] { delete folder; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return chosenTarget(data, size);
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
    // The last text has no separator after it: "a\n\nb" gives "a", "" and "b", and empty data
    // gives one empty text.
    texts << QString::fromUtf8(current);
    return texts;
}
