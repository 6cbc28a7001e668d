#include "server/accounts/accountroutes.h"

#include "server/accounts/auditlog.h"
#include "server/accounts/passwords.h"
#include "server/accounts/sessionstore.h"
#include "server/accounts/userstore.h"
#include "server/api/apiserver.h"
#include "server/app/serverconfig.h"
#include "server/db/backupmanager.h"
#include "server/db/databaseconnection.h"
#include "server/sales/currency.h"

#include <QDateTime>
#include <QHttpServer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcAccounts, "vellart.accounts")

namespace {

constexpr int defaultAuditPage = 100;

const QString throttledText = QStringLiteral("Too many wrong passwords. Wait half a minute and try again.");
const QString wrongCurrentPasswordText = QStringLiteral("The current password is wrong.");
const QString passwordNotChangedText = QStringLiteral("The password could not be changed.");

QHttpServerResponse jsonAnswer(const QJsonObject &object,
                               QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok)
{
    return QHttpServerResponse(object, status);
}

QHttpServerResponse created(const QJsonObject &object)
{
    return jsonAnswer(object, QHttpServerResponder::StatusCode::Created);
}

// Stored dates of users and groups: UTC to the second.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString remoteAddressText(const HttpRequest &request)
{
    return addressText(request.remoteAddress());
}

// Whether a change would leave no enabled administrator: 1 it would, 0 it would not,
// -1 when the administrators could not be counted (error filled). A server without any
// enabled administrator refuses nothing.
int leavesNoAdministrator(IDatabaseConnection &connection, bool group, const QString &name, QString &error)
{
    const int total = CountEnabledAdminsExceptUser(connection, QString(), error);
    if (total < 0)
        return -1;
    if (total == 0)
        return 0;
    const int others = group ? CountEnabledAdminsExceptGroup(connection, name, error)
                             : CountEnabledAdminsExceptUser(connection, name, error);
    if (others < 0)
        return -1;
    return others == 0 ? 1 : 0;
}

// The user routes and the group routes differ in the word their answers, log lines and
// audit actions use, and in which count the last-administrator rule takes.
struct AccountKind
{
    bool group;
    QString word;
};

const AccountKind UserKind{false, QStringLiteral("user")};
const AccountKind GroupKind{true, QStringLiteral("group")};

enum class AccountChange { Add, Update, Delete };

QString noSuchAccountText(const AccountKind &kind, const QString &name)
{
    return QStringLiteral("There is no %1 %2.").arg(kind.word, name);
}

QString notChangedText(const AccountKind &kind, AccountChange change)
{
    return QStringLiteral("The %1 could not be %2.")
        .arg(kind.word, change == AccountChange::Delete ? QStringLiteral("deleted") : QStringLiteral("stored"));
}

// A write the store could not do: the error goes to the log, not to the caller.
QHttpServerResponse changeFailed(const AccountKind &kind, AccountChange change, const QString &name,
                                 const QString &error)
{
    static const char *const doing[] = {"adding", "updating", "deleting"};
    qCWarning(lcAccounts).noquote() << QStringLiteral("%1 %2 %3 failed: %4")
                                           .arg(QLatin1String(doing[int(change)]), kind.word, name, error);
    return errorResponse(500, notChangedText(kind, change));
}

// After a stored change: every session reads its rights again, and the change is logged
// and audited.
void changeDone(ApiServer &server, const HttpRequest &request, const ApiCaller &caller,
                const AccountKind &kind, AccountChange change, const QString &name, const QString &details)
{
    static const char *const logged[] = {"added", "updated", "deleted"};
    static const char *const audited[] = {"added", "changed", "deleted"};
    server.sessionStore().raiseChangeCount();
    qCInfo(lcAccounts).noquote()
        << QStringLiteral("%1 %2 %3").arg(kind.word, name, QLatin1String(logged[int(change)]));
    server.writeAudit(request, caller, QStringLiteral("%1 %2").arg(kind.word, QLatin1String(audited[int(change)])),
                      name, details);
}

// The answer of the last-administrator rule, or nothing when the change may go on. Not
// knowing the count refuses the change too: it might remove the last administrator.
GuardAnswer lastAdministratorAnswer(IDatabaseConnection &connection, const AccountKind &kind, AccountChange change,
                                    const QString &name)
{
    QString error;
    const int leaves = leavesNoAdministrator(connection, kind.group, name, error);
    if (leaves < 0) {
        qCWarning(lcAccounts).noquote() << QStringLiteral("counting the administrators failed: %1").arg(error);
        return errorResponse(500, notChangedText(kind, change));
    }
    if (leaves == 0)
        return std::nullopt;
    return errorResponse(409, kind.group ? QStringLiteral("The only administrators are in %1: this would leave "
                                                          "nobody to manage users.")
                                               .arg(name)
                                         : QStringLiteral("%1 is the only administrator: this would leave nobody "
                                                          "to manage users.")
                                               .arg(name));
}

bool managesWithoutAdministrator(const ApiCaller &caller)
{
    return caller.adminKey || caller.localSetup;
}

// The guards of the user and group routes that take a body: an administrator, a JSON body,
// and the account tables.
GuardAnswer accountWriteGuards(ApiServer &server, const HttpRequest &request, ApiCaller &caller,
                               QJsonObject &body)
{
    if (GuardAnswer refused = server.requireAdmin(request, caller))
        return refused;
    if (GuardAnswer refused = server.readJsonBody(request, body, 0))
        return refused;
    return server.requireAccounts();
}

// The body of a PUT: the user or group as sent, named by the path whatever the body says.
template <typename R>
bool readNamedAccount(const QJsonObject &body, QString R::*nameField, const QString &name, R &record,
                      QString &message)
{
    if (!R::FromJson(body, record, message))
        return false;
    record.*nameField = name;
    return record.Validate(message);
}

// DELETE /api/users/<name> and /api/groups/<name>.
QHttpServerResponse deleteAccount(ApiServer &server, const AccountKind &kind, const QString &name,
                                  const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = server.requireAdmin(request, caller))
        return std::move(*refused);
    if (GuardAnswer refused = server.requireAccounts())
        return std::move(*refused);
    IDatabaseConnection &database = *server.databaseConnection();

    if (!managesWithoutAdministrator(caller)) {
        if (GuardAnswer refused = lastAdministratorAnswer(database, kind, AccountChange::Delete, name))
            return std::move(*refused);
    }

    QString error;
    const int deleted = kind.group ? DeleteGroup(database, name, error) : DeleteUser(database, name, error);
    if (deleted == 1)
        return errorResponse(404, noSuchAccountText(kind, name));
    if (deleted != 0)
        return changeFailed(kind, AccountChange::Delete, name, error);

    // A deleted user's sessions end at once.
    if (!kind.group)
        server.sessionStore().dropSessions(name, QByteArray());
    changeDone(server, request, caller, kind, AccountChange::Delete, name, QString());
    return jsonAnswer(QJsonObject{{QStringLiteral("deleted"), name}});
}

} // namespace

QString administratorsGroupName()
{
    return QStringLiteral("Administrators");
}

QString administratorsGroupDescription()
{
    return QStringLiteral("May do everything, and manage users and groups.");
}

bool groupsIncludeAdmin(IDatabaseConnection &connection, const QStringList &groupNames)
{
    for (const QString &name : groupNames) {
        CDBRecord_UserGroup group;
        QString error;
        if (GetGroup(connection, name, group, error) == 0 && group.IsAdmin)
            return true;
    }
    return false;
}

QString groupRightsText(const CDBRecord_UserGroup &group)
{
    if (group.IsAdmin)
        return QStringLiteral("Administrators: may do everything.");
    if (group.Permissions.isEmpty())
        return QStringLiteral("No rights.");
    QStringList areas;
    for (const CDBGroupPermission &permission : group.Permissions)
        areas.append(permission.TableName);
    return QStringLiteral("Rights on: %1.").arg(areas.join(QStringLiteral(", ")));
}

QString userSummaryText(const CDBRecord_User &user, bool passwordReset)
{
    QStringList parts;
    parts.append(user.Groups.isEmpty() ? QStringLiteral("In no group")
                                       : QStringLiteral("Groups: %1").arg(user.Groups.join(QStringLiteral(", "))));
    if (user.Disabled)
        parts.append(QStringLiteral("disabled"));
    if (passwordReset)
        parts.append(QStringLiteral("password reset"));
    return parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

void ApiServer::registerAccountRoutes()
{
    using Method = HttpMethod;
    addRoute(QStringLiteral("/api/session"), Method::Get, RouteAccess::loggedIn(),
             [this](const HttpRequest &request) { return getSession(request); });
    addRoute(QStringLiteral("/api/login"), Method::Post, RouteAccess::anybody(),
             [this](const HttpRequest &request) { return postLogin(request); });
    addRoute(QStringLiteral("/api/logout"), Method::Post, RouteAccess::loggedIn(),
             [this](const HttpRequest &request) { return postLogout(request); });
    addRoute(QStringLiteral("/api/password"), Method::Put, RouteAccess::loggedIn(),
             [this](const HttpRequest &request) { return putPassword(request); });
    addRoute(QStringLiteral("/api/audit-log"), Method::Get, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return getAuditLog(request); });
    addRoute(QStringLiteral("/api/users"), Method::Get, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return getUsers(request); });
    addRoute(QStringLiteral("/api/users"), Method::Post, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return postUser(request); });
    addRoute(QStringLiteral("/api/users/<arg>"), Method::Put, RouteAccess::administrators(),
             [this](const QString &name, const HttpRequest &request) { return putUser(name, request); });
    addRoute(QStringLiteral("/api/users/<arg>"), Method::Delete, RouteAccess::administrators(),
             [this](const QString &name, const HttpRequest &request) { return deleteUser(name, request); });
    addRoute(QStringLiteral("/api/groups"), Method::Get, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return getGroups(request); });
    addRoute(QStringLiteral("/api/groups"), Method::Post, RouteAccess::administrators(),
             [this](const HttpRequest &request) { return postGroup(request); });
    addRoute(QStringLiteral("/api/groups/<arg>"), Method::Put, RouteAccess::administrators(),
             [this](const QString &name, const HttpRequest &request) { return putGroup(name, request); });
    addRoute(QStringLiteral("/api/groups/<arg>"), Method::Delete, RouteAccess::administrators(),
             [this](const QString &name, const HttpRequest &request) { return deleteGroup(name, request); });
}

GuardAnswer ApiServer::requireAccounts()
{
    if (GuardAnswer notReady = requireDatabase())
        return notReady;
    if (!accountsSetUp())
        return errorResponse(503, QStringLiteral("User accounts are not set up in this database. Set "
                                                 "InitializeSchema=true in VellartDB.ini and restart the server."));
    return std::nullopt;
}

QJsonObject ApiServer::sessionJson(const ApiCaller &caller)
{
    QJsonObject answer = caller.rights.ToJson();
    answer.insert(QStringLiteral("userName"), caller.userName);
    answer.insert(QStringLiteral("displayName"), caller.displayName);
    answer.insert(QStringLiteral("adminKey"), caller.adminKey);
    answer.insert(QStringLiteral("open"), caller.localSetup);
    answer.insert(QStringLiteral("accountsAvailable"), accountsSetUp());
    answer.insert(QStringLiteral("idleSeconds"), sessions.idleMs() / 1000);
    answer.insert(QStringLiteral("server"),
                  QJsonObject{{QStringLiteral("name"), serverDisplayName(config)},
                              {QStringLiteral("host"), QSysInfo::machineHostName()},
                              {QStringLiteral("version"), QLatin1String(VellartVersionText)},
                              {QStringLiteral("built"), dateTimeText()},
                              {QStringLiteral("apiLevel"), kApiLevel}});
    if (caller.rights.isAdmin && backups) {
        const QString warning = backups->warningText();
        if (!warning.isEmpty())
            answer.insert(QStringLiteral("backupWarning"), warning);
    }
    // An unknown code gives the entry with empty texts.
    CurrencyInfo currency;
    FindCurrency(currentCurrency(), currency);
    answer.insert(QStringLiteral("currency"), CurrencyToJson(currency));
    return answer;
}

QHttpServerResponse ApiServer::getSession(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = authenticateCaller(request, caller))
        return std::move(*refused);
    return jsonAnswer(sessionJson(caller));
}

QHttpServerResponse ApiServer::postLogin(const HttpRequest &request)
{
    QJsonObject body;
    if (GuardAnswer refused = readJsonBody(request, body, 0))
        return std::move(*refused);
    if (GuardAnswer refused = requireAccounts())
        return std::move(*refused);

    const QString userName = body.value(QStringLiteral("userName")).toString();
    const QString password = body.value(QStringLiteral("password")).toString();
    if (userName.trimmed().isEmpty() || password.isEmpty())
        return errorResponse(400, QStringLiteral("User name and password are required."));

    if (!hasUsers()) {
        QJsonObject answer = errorJson(401, noLoginYetText());
        answer.insert(QStringLiteral("loginAvailable"), false);
        answer.insert(QStringLiteral("noLogins"), true);
        return jsonAnswer(answer, QHttpServerResponder::StatusCode::Unauthorized);
    }

    // Before any password is derived: every attempt costs one derivation.
    if (!sessions.loginAttemptAllowed(remoteAddressText(request))) {
        qCWarning(lcAccounts).noquote()
            << QStringLiteral("login refused: too many logins from %1").arg(remoteAddressText(request));
        return errorResponse(429, throttledText);
    }

    LoginSession session;
    QString error;
    switch (sessions.login(*database, userName, password, remoteAddressText(request), session, error)) {
    case SessionStore::LoggedIn:
        break;
    case SessionStore::WrongPassword:
        qCWarning(lcAccounts) << "login refused: wrong user name or password";
        return errorResponse(401, QStringLiteral("The user name or the password is wrong."));
    case SessionStore::AccountDisabled:
        return errorResponse(403, QStringLiteral("This account is disabled."));
    case SessionStore::Throttled:
        return errorResponse(429, throttledText);
    default:
        qCWarning(lcAccounts).noquote() << QStringLiteral("login failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The login could not be checked."));
    }

    ApiCaller caller;
    caller.token = session.token;
    caller.userName = session.userName;
    caller.displayName = session.displayName;
    caller.rights = session.rights;
    qCInfo(lcAccounts).noquote() << QStringLiteral("user %1 logged in").arg(caller.userName);
    QJsonObject answer = sessionJson(caller);
    answer.insert(QStringLiteral("token"), QString::fromLatin1(session.token));
    return jsonAnswer(answer);
}

QHttpServerResponse ApiServer::postLogout(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = authenticate(request, caller))
        return std::move(*refused);
    if (!caller.token.isEmpty()) {
        sessions.logout(caller.token);
        qCInfo(lcAccounts).noquote() << QStringLiteral("user %1 logged out").arg(caller.userName);
    }
    return jsonAnswer(QJsonObject{{QStringLiteral("loggedOut"), true}});
}

QHttpServerResponse ApiServer::putPassword(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = authenticateCaller(request, caller))
        return std::move(*refused);
    if (caller.userName.isEmpty())
        return errorResponse(400, QStringLiteral("Only a logged-in user has a password to change."));
    QJsonObject body;
    if (GuardAnswer refused = readJsonBody(request, body, 0))
        return std::move(*refused);
    if (GuardAnswer refused = requireAccounts())
        return std::move(*refused);

    const QString oldPassword = body.value(QStringLiteral("oldPassword")).toString();
    const QString newPassword = body.value(QStringLiteral("newPassword")).toString();

    // The old password is guessed here as at a login, so the login throttles count it.
    const QString address = remoteAddressText(request);
    if (sessions.passwordBlocked(caller.userName, address, sessions.now()))
        return errorResponse(429, throttledText);

    CDBRecord_User user;
    QString error;
    const int read = GetUser(*database, caller.userName, user, error);
    if (read == 1)
        return errorResponse(403, wrongCurrentPasswordText);
    if (read != 0) {
        qCWarning(lcAccounts).noquote()
            << QStringLiteral("changing the password of %1 failed: %2").arg(caller.userName, error);
        return errorResponse(500, passwordNotChangedText);
    }
    if (!verifyPassword(oldPassword, user.PasswordHash)) {
        sessions.recordPasswordFailure(caller.userName, address);
        return errorResponse(403, wrongCurrentPasswordText);
    }
    sessions.clearPasswordFailures(caller.userName, address);

    QString ruleMessage;
    if (!checkPasswordRules(newPassword, ruleMessage))
        return errorResponse(400, ruleMessage);
    if (SetUserPassword(*database, caller.userName, hashPassword(newPassword, kPasswordIterations), error) != 0) {
        qCWarning(lcAccounts).noquote()
            << QStringLiteral("changing the password of %1 failed: %2").arg(caller.userName, error);
        return errorResponse(500, passwordNotChangedText);
    }

    sessions.dropSessions(caller.userName, caller.token);
    qCInfo(lcAccounts).noquote() << QStringLiteral("user %1 changed their password").arg(caller.userName);
    writeAudit(request, caller, QStringLiteral("password changed"), caller.userName,
               QStringLiteral("Their own; their other sessions were ended."));
    return jsonAnswer(QJsonObject{{QStringLiteral("changed"), true}});
}

QHttpServerResponse ApiServer::getAuditLog(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = requireAdmin(request, caller))
        return std::move(*refused);
    if (GuardAnswer refused = requireDatabase())
        return std::move(*refused);

    bool isNumber = false;
    int limit = QUrlQuery(request.url()).queryItemValue(QStringLiteral("limit")).toInt(&isNumber, 10);
    if (!isNumber)
        limit = defaultAuditPage;

    QList<CDBRecord_AuditEntry> entries;
    int total = 0;
    QString error;
    if (!CDBAccess_AuditLog::ReadPage(*database, limit, entries, total, error)) {
        qCWarning(lcAccounts).noquote() << QStringLiteral("reading the audit log failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The audit log could not be read."));
    }
    QJsonArray list;
    for (const CDBRecord_AuditEntry &entry : entries)
        list.append(entry.ToJson());
    return jsonAnswer(QJsonObject{{QStringLiteral("entries"), list}, {QStringLiteral("total"), total}});
}

QHttpServerResponse ApiServer::getUsers(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = requireAdmin(request, caller))
        return std::move(*refused);
    if (GuardAnswer refused = requireAccounts())
        return std::move(*refused);

    QList<CDBRecord_User> users;
    QString error;
    if (ListUsers(*database, users, error) != 0) {
        qCWarning(lcAccounts).noquote() << QStringLiteral("listing users failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The users could not be read."));
    }
    QJsonArray list;
    for (const CDBRecord_User &user : users)
        list.append(user.ToJson());
    return jsonAnswer(QJsonObject{{QStringLiteral("users"), list}});
}

QHttpServerResponse ApiServer::postUser(const HttpRequest &request)
{
    ApiCaller caller;
    QJsonObject body;
    if (GuardAnswer refused = accountWriteGuards(*this, request, caller, body))
        return std::move(*refused);

    CDBRecord_User user;
    QString message;
    if (!CDBRecord_User::FromJson(body, user, message) || !user.Validate(message))
        return errorResponse(400, message);
    const QString password = body.value(QStringLiteral("password")).toString();
    if (!checkPasswordRules(password, message))
        return errorResponse(400, message);
    user.PasswordHash = hashPassword(password, kPasswordIterations);
    user.DateAdded = nowText();

    QString error;
    const int userCount = CountUsers(*database, error);
    if (userCount < 0)
        return errorResponse(500, QStringLiteral("The users could not be read."));

    // The first user must be able to manage the others.
    if (userCount == 0 && !groupsIncludeAdmin(*database, user.Groups)) {
        const QString adminsName = administratorsGroupName();
        CDBRecord_UserGroup group;
        int result = GetGroup(*database, adminsName, group, error);
        if (result == 1) {
            group = CDBRecord_UserGroup();
            group.GroupName = adminsName;
            group.Description = administratorsGroupDescription();
            group.DateAdded = user.DateAdded;
        }
        if (result == 0 || result == 1) {
            group.IsAdmin = true;
            result = AddGroup(*database, group, error);
            if (result == 2)
                result = UpdateGroup(*database, group, error);
        }
        if (result != 0) {
            qCWarning(lcAccounts).noquote()
                << QStringLiteral("creating the %1 group failed: %2").arg(adminsName, error);
            return errorResponse(500, QStringLiteral("The first user could not be made an administrator."));
        }
        if (!user.Groups.contains(adminsName))
            user.Groups.append(adminsName);
    }

    const int added = AddUser(*database, user, error);
    if (added == 1)
        return errorResponse(400, error);
    if (added == 2)
        return errorResponse(409, QStringLiteral("There already is a user %1.").arg(user.UserName));
    if (added != 0)
        return changeFailed(UserKind, AccountChange::Add, user.UserName, error);

    changeDone(*this, request, caller, UserKind, AccountChange::Add, user.UserName, userSummaryText(user, false));
    return created(user.ToJson());
}

QHttpServerResponse ApiServer::putUser(const QString &name, const HttpRequest &request)
{
    ApiCaller caller;
    QJsonObject body;
    if (GuardAnswer refused = accountWriteGuards(*this, request, caller, body))
        return std::move(*refused);

    CDBRecord_User user;
    QString message;
    if (!readNamedAccount(body, &CDBRecord_User::UserName, name, user, message))
        return errorResponse(400, message);
    const QString password = body.value(QStringLiteral("password")).toString();
    if (!password.isEmpty() && !checkPasswordRules(password, message))
        return errorResponse(400, message);

    // Only a change that takes this user out of the administrators can leave none.
    if (!managesWithoutAdministrator(caller) && (user.Disabled || !groupsIncludeAdmin(*database, user.Groups))) {
        if (GuardAnswer refused = lastAdministratorAnswer(*database, UserKind, AccountChange::Update, name))
            return std::move(*refused);
    }

    QString error;
    const int updated = UpdateUser(*database, user, error);
    if (updated == 1) {
        if (error.isEmpty())
            return errorResponse(404, noSuchAccountText(UserKind, name));
        return errorResponse(400, error);
    }
    if (updated != 0)
        return changeFailed(UserKind, AccountChange::Update, name, error);

    const bool passwordReset = !password.isEmpty();
    if (passwordReset) {
        if (SetUserPassword(*database, name, hashPassword(password, kPasswordIterations), error) != 0) {
            qCWarning(lcAccounts).noquote()
                << QStringLiteral("resetting the password of %1 failed: %2").arg(name, error);
            // The rest of the change is stored; the user's sessions must see it.
            sessions.raiseChangeCount();
            return errorResponse(500, QStringLiteral("The user was stored, but the password could not be changed."));
        }
        qCInfo(lcAccounts).noquote() << QStringLiteral("password of user %1 reset").arg(name);
    }
    if (passwordReset || user.Disabled)
        sessions.dropSessions(name, caller.token);

    changeDone(*this, request, caller, UserKind, AccountChange::Update, name, userSummaryText(user, passwordReset));

    CDBRecord_User stored;
    if (GetUser(*database, name, stored, error) != 0)
        stored = user;
    return jsonAnswer(stored.ToJson());
}

QHttpServerResponse ApiServer::deleteUser(const QString &name, const HttpRequest &request)
{
    return deleteAccount(*this, UserKind, name, request);
}

QHttpServerResponse ApiServer::getGroups(const HttpRequest &request)
{
    ApiCaller caller;
    if (GuardAnswer refused = requireAdmin(request, caller))
        return std::move(*refused);
    if (GuardAnswer refused = requireAccounts())
        return std::move(*refused);

    QList<CDBRecord_UserGroup> groups;
    QString error;
    if (ListGroups(*database, groups, error) != 0) {
        qCWarning(lcAccounts).noquote() << QStringLiteral("listing groups failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The groups could not be read."));
    }
    QJsonArray list;
    for (const CDBRecord_UserGroup &group : groups) {
        QJsonObject entry = group.ToJson();
        QStringList members;
        if (ListGroupMembers(*database, group.GroupName, members, error) != 0)
            members.clear();
        entry.insert(QStringLiteral("members"), QJsonArray::fromStringList(members));
        list.append(entry);
    }
    return jsonAnswer(QJsonObject{{QStringLiteral("groups"), list}});
}

QHttpServerResponse ApiServer::postGroup(const HttpRequest &request)
{
    ApiCaller caller;
    QJsonObject body;
    if (GuardAnswer refused = accountWriteGuards(*this, request, caller, body))
        return std::move(*refused);

    CDBRecord_UserGroup group;
    QString message;
    if (!CDBRecord_UserGroup::FromJson(body, group, message) || !group.Validate(message))
        return errorResponse(400, message);
    group.DateAdded = nowText();

    QString error;
    const int added = AddGroup(*database, group, error);
    if (added == 2)
        return errorResponse(409, QStringLiteral("There already is a group %1.").arg(group.GroupName));
    if (added != 0)
        return changeFailed(GroupKind, AccountChange::Add, group.GroupName, error);

    changeDone(*this, request, caller, GroupKind, AccountChange::Add, group.GroupName, groupRightsText(group));
    return created(group.ToJson());
}

QHttpServerResponse ApiServer::putGroup(const QString &name, const HttpRequest &request)
{
    ApiCaller caller;
    QJsonObject body;
    if (GuardAnswer refused = accountWriteGuards(*this, request, caller, body))
        return std::move(*refused);

    CDBRecord_UserGroup group;
    QString message;
    if (!readNamedAccount(body, &CDBRecord_UserGroup::GroupName, name, group, message))
        return errorResponse(400, message);

    if (!group.IsAdmin && !managesWithoutAdministrator(caller)) {
        if (GuardAnswer refused = lastAdministratorAnswer(*database, GroupKind, AccountChange::Update, name))
            return std::move(*refused);
    }

    QString error;
    const int updated = UpdateGroup(*database, group, error);
    if (updated == 1)
        return errorResponse(404, noSuchAccountText(GroupKind, name));
    if (updated != 0)
        return changeFailed(GroupKind, AccountChange::Update, name, error);

    changeDone(*this, request, caller, GroupKind, AccountChange::Update, name, groupRightsText(group));

    CDBRecord_UserGroup stored;
    if (GetGroup(*database, name, stored, error) != 0)
        stored = group;
    return jsonAnswer(stored.ToJson());
}

QHttpServerResponse ApiServer::deleteGroup(const QString &name, const HttpRequest &request)
{
    return deleteAccount(*this, GroupKind, name, request);
}
