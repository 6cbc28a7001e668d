#pragma once

#include <QString>

namespace testsupport {

// The stored form of password at the server's own hash strength, as the account routes
// store it. Hashing is slow on purpose, so each password is hashed once per build tree and
// kept in the test cache; fixtures that only need a user to log in as store this hash
// instead of making the user through the routes.
QString storedPasswordHash(const QString &password);

// The stored form of password at a small iteration count, for fixture users that only need to
// log in: the server verifies a hash at the count it names, so such a login skips the slow
// derivation (a second and more of CPU under the sanitizers). Tests of the hash's strength or
// of the login's timing keep storedPasswordHash.
QString quickPasswordHash(const QString &password);

} // namespace testsupport
