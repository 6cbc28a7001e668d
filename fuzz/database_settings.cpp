// The database settings file: ReadDatabaseSettings over a file of the fuzzer's bytes.
#include "fuzz/fuzzsupport.h"

#include "server/db/databasesettings.h"

FUZZ_TARGET(database_settings)(const uint8_t *data, size_t size)
{
    const QString path = fuzzWriteFile(QStringLiteral("VellartDB.ini"), fuzzBytes(data, size));
    CDatabaseSettings settings;
    QString error;
    if (ReadDatabaseSettings(settings, path, error)) {
        settings.Description();
        DriverNameFromWord(settings.Driver);
    } else {
        FUZZ_CHECK(!error.isEmpty(), "a refused file has a message");
    }
    return 0;
}
