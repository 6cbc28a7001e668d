// One password derivation at the stored round count, beside libcrypto's own call.
// Ours should stay within 1.2 times libcrypto's time: every login pays it.
#include "server/accounts/passwords.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

namespace {

// Both derivations get this password, the same salt and the same round count, so their times can
// be compared directly.
const QByteArray kPassword = QByteArrayLiteral("correct horse battery");
const QByteArray kSalt = QByteArrayLiteral("0123456789abcdef");

void BM_Pbkdf2Ours(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pbkdf2HmacSha256(kPassword, kSalt, PasswordIterations));
}

// The baseline: it writes into a buffer on the stack that is reused each round, so the loop itself
// allocates nothing for the key.
void BM_Pbkdf2Libcrypto(benchmark::State &state)
{
    unsigned char key[PasswordKeyBytes];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(kPassword.constData(), static_cast<int>(kPassword.size()),
                          reinterpret_cast<const unsigned char *>(kSalt.constData()), static_cast<int>(kSalt.size()),
                          PasswordIterations, EVP_sha256(), PasswordKeyBytes, key);
        benchmark::DoNotOptimize(key);
    }
}

// The stored hash is made once before the loop, so its derivation is not timed. Converting the
// password to a QString is repeated each round and is part of the figure.
void BM_VerifyPassword(benchmark::State &state)
{
    const QString stored = hashPassword(QString::fromUtf8(kPassword), PasswordIterations);
    for (auto _ : state)
        benchmark::DoNotOptimize(verifyPassword(QString::fromUtf8(kPassword), stored));
}

} // namespace

// Benchmarks run in the order they are registered, so the baseline is printed just above ours.
BENCHMARK(BM_Pbkdf2Libcrypto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pbkdf2Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
