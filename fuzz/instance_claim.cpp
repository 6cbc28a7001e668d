// An instance's lock file as the setup tool reads it: the settings file of the server that holds
// the name, and whether that server serves yet.
#include "fuzz/fuzzsupport.h"

#include "shared/instancelock.h"

FUZZ_TARGET(instance_claim)(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const InstanceClaim claim = parseInstanceClaim(bytes);
    FUZZ_CHECK(!claim.configFile.contains(QLatin1Char('\n')), QStringLiteral("the settings file is one line"));

    // What a server writes reads back as it was written.
    const QString path = QString::fromUtf8(bytes);
    const QByteArray claimText = instanceClaimText(path);
    const InstanceClaim written = parseInstanceClaim(claimText + instanceRunningMark);
    FUZZ_CHECK(written.running, QStringLiteral("the running mark after the claim is read"));
    FUZZ_CHECK(claimText.isEmpty() || written.configFile == path, QStringLiteral("the settings file reads back"));
    FUZZ_CHECK(!parseInstanceClaim(claimText).running, QStringLiteral("no running mark before the server serves"));
    return 0;
}
