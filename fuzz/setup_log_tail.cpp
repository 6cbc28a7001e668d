// The server's log as the setup tool reads it: the tail of the file, the failure of the last
// start in it and the sentence made of that failure.
#include "fuzz/fuzzsupport.h"

#include "setup/serversetup.h"

FUZZ_TARGET(setup_log_tail)(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString log = fuzzWriteFile(QStringLiteral("server.log"), bytes);

    // A short tail, so its cut falls anywhere, also inside a UTF-8 sequence.
    const QString tail = readLogTail(log, 64);
    FUZZ_CHECK(tail.size() <= 64, "no more than the tail");
    const QString failure = findLastStartFailure(readLogTail(log));
    FUZZ_CHECK(failure == failure.trimmed(), "the failure is trimmed");
    const QString sentence = startFailureText(failure);
    FUZZ_CHECK(sentence.isEmpty() == failure.isEmpty(), "a sentence exactly for a failure");
    findLastStartFailure(tail);
    startFailureText(QString::fromUtf8(bytes));

    fuzzWriteFile(QStringLiteral("VellartServer.ini"), "[Server]\nLogFile=server.log\n");
    ServerSetup setup(fuzzFolder(), QString());
    QString error;
    FUZZ_CHECK(setup.load(error), error);
    FUZZ_CHECK(setup.lastStartFailure() == failure, "the instance reads the same failure");
    return 0;
}
