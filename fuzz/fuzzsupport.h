#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares. LLVMFuzzerInitialize (fuzzsupport.cpp) makes the
// application object the readers expect, silences the log (a logged refusal is an
// answer, not a finding) and creates a private temporary folder as the current folder.

// The targets are functions of one program, because linking a sanitized program costs
// seconds each time: the name it runs under, fuzz_<name> (links to it), picks the target.
// FUZZ_TARGET(name)(const uint8_t *data, size_t size) { ... } defines one, named as its file.
using FuzzTarget = int (*)(const uint8_t *data, size_t size);
bool fuzzRegisterTarget(const char *name, FuzzTarget target);
#define FUZZ_TARGET(name)                                                                                              \
    static int fuzzTarget_##name(const uint8_t *data, size_t size);                                                    \
    [[maybe_unused]] static const bool fuzzTargetKnown_##name = fuzzRegisterTarget(#name, fuzzTarget_##name);          \
    static int fuzzTarget_##name

// A broken promise of the code under test: printed, then a crash the fuzzer records.
#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d): %s\n", #condition, __FILE__, __LINE__,                \
                         qPrintable(QString(what)));                                                                   \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

QByteArray fuzzBytes(const uint8_t *data, size_t size);

// The temporary folder of this run; also the current folder.
QString fuzzFolder();

// Writes data into a file of that name in fuzzFolder() and answers its path.
QString fuzzWriteFile(const QString &name, const QByteArray &data);

// Splits the bytes at NUL or newline characters into texts (UTF-8).
QStringList fuzzSplitTexts(const QByteArray &data);
