#pragma once

#include <QString>

namespace testsupport {

// The stored form of password at the server's own hash strength, as the account routes
// store it. Hashing is slow on purpose, so each password is hashed once per build tree and
// kept in the test cache; fixtures that only need a user to log in as store this hash
// instead of making the user through the routes.
QString storedPasswordHash(const QString &password);

} // namespace testsupport
