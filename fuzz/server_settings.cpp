// The server's settings file: ServerConfig::readConfigFile and the raw value reader that
// it and the setup tool use.
#include "fuzz/fuzzsupport.h"

#include "server/config/serverconfig.h"
#include "shared/inivalues.h"

// Writes the input to a file and reads it by two paths: as a whole configuration, then value by
// value with the raw reader. The raw reads run even when the configuration was refused.
FUZZ_TARGET(server_settings)(const uint8_t *data, size_t size)
{
    const QString path = fuzzWriteFile(QStringLiteral("VellartServer.ini"), fuzzBytes(data, size));

    ServerConfig config;
    QString error;
    if (config.readConfigFile(path, error))
        config.effectiveSettingsText();
    else
        FUZZ_CHECK(!error.isEmpty(), "a refused settings file has a message");

    const struct
    {
        const char *section;
        const char *key;
    } values[] = {
        {"Server", "ServerName"}, {"", "Name"},         {"General", "Mode"},
        {"Https", "Certificate"}, {"API", "authtoken"}, {"Backup", "Folder"},
    };
    for (const auto &value : values) {
        bool found = false;
        const QString text = readIniValue(path, QLatin1String(value.section), QLatin1String(value.key), &found);
        FUZZ_CHECK(found || text.isEmpty(), "a missing value reads as empty");
        FUZZ_CHECK(text == text.trimmed(), "values are trimmed");
        // The result is not compared, so this only exercises the fallback path with the same
        // section and key.
        rawIniValueOr(path, QLatin1String(value.section), QLatin1String(value.key), QStringLiteral("fallback"));
    }
    return 0;
}
