/*
 * Maps the Driver word of a database settings file to a Qt driver name by going through a short
 * table of aliases.
 */
#include "shared/databasedriver.h"

namespace {

struct DriverWord
{
    const char *word;
    const char *driver;
};

// Words must be in lower case here, since the lookup lowers the value and compares exactly.
const DriverWord kDriverWords[] = {
    {"sqlite", "QSQLITE"},  {"sqlite3", "QSQLITE"}, {"postgres", "QPSQL"},   {"postgresql", "QPSQL"},
    {"psql", "QPSQL"},      {"mysql", "QMYSQL"},    {"mariadb", "QMARIADB"}, {"odbc", "QODBC"},
    {"sqlserver", "QODBC"}, {"mssql", "QODBC"},     {"tsql", "QODBC"},       {"oracle", "QOCI"},
    {"oci", "QOCI"},        {"firebird", "QIBASE"}, {"interbase", "QIBASE"}, {"db2", "QDB2"},
    {"mimer", "QMIMER"},
};

} // namespace

QString DriverNameFromWord(const QString &value)
{
    const QString trimmed = value.trimmed();
    const QString word = trimmed.toLower();
    for (const DriverWord &entry : kDriverWords) {
        if (word == QLatin1String(entry.word))
            return QString::fromLatin1(entry.driver);
    }
    // A driver's own name takes this way: qsqlite becomes QSQLITE. A blank value gives an empty
    // string.
    return trimmed.toUpper();
}
