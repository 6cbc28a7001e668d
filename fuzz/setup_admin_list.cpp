// What the setup tool reads of the server program's output: the names of --list-admins, the
// version words of --version, the error output of a failed run.
#include "fuzz/fuzzsupport.h"

#include "setup/serversetup.h"

FUZZ_TARGET(setup_admin_list)(const uint8_t *data, size_t size)
{
    const QString output = QString::fromUtf8(fuzzBytes(data, size));
    const QStringList names = parseAdminList(output);
    for (const QString &name : names) {
        FUZZ_CHECK(!name.isEmpty() && name == name.trimmed(), "names are trimmed and not empty");
        FUZZ_CHECK(!name.contains(QLatin1Char('\n')), "one name a line");
    }
    FUZZ_CHECK(names.size() <= output.count(QLatin1Char('\n')) + 1, "no more names than lines");
    const QString version = parseProgramVersion(output);
    FUZZ_CHECK(version == version.trimmed(), "the version is trimmed");
    const QString cleaned = cleanServerError(output);
    FUZZ_CHECK(!cleaned.contains(QLatin1String("\nTry --help")), "the help hint is cut");
    scriptFailureReason(output);
    return 0;
}
