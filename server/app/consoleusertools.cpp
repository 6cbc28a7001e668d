/*
 * Connects the administrator tools to the real console: both entry points hand over the database
 * settings path and a set of callbacks for reading passwords and writing output, and return the
 * tool's result as it is.
 */
#include "server/app/consoleusertools.h"

#include "server/accounts/admintools.h"
#include "server/app/platform.h"
#include "server/config/serverconfig.h"
#include "server/db/schemabuild.h"

#include <cstdio>

namespace {

void writeAndFlush(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Flushed at once, so output to stdout and stderr appears in the order it was written, even
    // when redirected.
    std::fflush(stream);
}

CAdminConsole processConsole()
{
    CAdminConsole console;
    console.readPassword = [](const QString &prompt, bool hide, bool &read) {
        return Platform::readPassword(prompt, hide, read);
    };
    console.writeOut = [](const QByteArray &bytes) { writeAndFlush(stdout, bytes); };
    console.writeErr = [](const QByteArray &bytes) { writeAndFlush(stderr, bytes); };
    return console;
}

} // namespace

int addAdminFromConsole(const ServerConfig &config, const QString &userName)
{
    // Adding gets a step that prepares the schema on the connection it is given; listing passes
    // none.
    return AddAdministrator(config.databaseConfigFile, userName, processConsole(),
                            [](IDatabaseConnection &connection, QString &error) {
                                return PrepareDatabaseSchema(connection, error);
                            });
}

int listAdmins(const ServerConfig &config)
{
    return ListAdministrators(config.databaseConfigFile, processConsole());
}
