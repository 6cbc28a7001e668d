#pragma once

#include <QByteArray>
#include <QString>

#include "shared/passwordrules.h"

// Every hash the server makes uses this round count; stored hashes keep their own.
constexpr int PasswordIterations = 150000;
// Stored counts outside 1..PasswordMaxIterations are treated as damaged hashes.
constexpr int PasswordMaxIterations = 10000000;
constexpr int PasswordSaltBytes = 16;
constexpr int PasswordKeyBytes = 32;

// A new stored hash "pbkdf2-sha256$<rounds>$<salt>$<key>" (standard Base64) of the
// UTF-8 bytes of the password, with a fresh random salt.
QString hashPassword(const QString &password, int iterations);

// True when the password matches the stored hash. Any malformed stored text answers
// false, just like a wrong password.
bool verifyPassword(const QString &password, const QString &storedHash);

// PBKDF2 with HMAC-SHA256, one 32-byte block. Empty on an iteration count below 1 or
// when the crypto library fails.
QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations);
