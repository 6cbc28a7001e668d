// The server's command line: the bytes split at NUL and newline characters are the
// arguments after the program name. The current folder holds a settings file and a
// database settings file, so that --config and --db-config find something to read.
#include "fuzz/fuzzsupport.h"

#include "server/app/commandline.h"

#include <QDir>

FUZZ_TARGET(command_line)(const uint8_t *data, size_t size)
{
    static const bool prepared = [] {
        fuzzWriteFile(QStringLiteral("VellartServer.ini"),
                      "[Server]\nName=Fuzz\n[Https]\nEnabled=false\n[Http]\nEnabled=true\nPort=8080\n"
                      "[Discovery]\nEnabled=false\n");
        fuzzWriteFile(QStringLiteral("VellartDB.ini"), "[Database]\nDriver=QSQLITE\nDatabaseName=fuzz.sqlite\n");
        return true;
    }();
    Q_UNUSED(prepared);

    QStringList arguments = fuzzSplitTexts(fuzzBytes(data, size));
    arguments.prepend(QStringLiteral("VellartServer"));
    // A program folder without settings files of its own.
    const QString programPath = QDir(fuzzFolder()).filePath(QStringLiteral("bin/VellartServer"));

    ServerConfig config;
    QString message;
    const int result = parseCommandLine(config, arguments, programPath, message);
    FUZZ_CHECK(result == ParseOk || result == ParseRefused || result == ParseShowText, QString::number(result));
    if (result != ParseOk) {
        FUZZ_CHECK(!message.isEmpty(), "a refusal or a text has a message");
    } else {
        config.effectiveSettingsText();
    }
    return 0;
}
