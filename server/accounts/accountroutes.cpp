/*
 * Answers the HTTP requests for sessions, logins, passwords, the audit log, users and groups. A
 * handler reads its input, calls the store and turns the result into an Outcome; answerOutcome
 * then gives either an answer to return at once or nothing, and the handler goes on. Stored
 * changes to users and groups end in changeDone, which raises the session store's change count, so
 * that running sessions take up new rights, and writes the log line and the audit entry. Before a
 * change that could remove the last enabled administrator, the remaining ones are counted.
 */
#include "server/accounts/accountroutes.h"

#include "server/accounts/auditlog.h"
#include "server/accounts/passwords.h"
#include "server/accounts/sessionstore.h"
#include "server/accounts/userstore.h"
#include "server/api/apiserver.h"
#include "server/api/commandroute.h"
#include "server/api/outcome.h"
#include "server/config/serverconfig.h"
#include "server/db/backupmanager.h"
#include "server/db/databaseconnection.h"
#include "server/db/fieldtable.h"
#include "server/db/results.h"
#include "server/db/sqlhelpers.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcAccounts, "vellart.accounts")

namespace {

// Used when the request gives no limit or one that is not a whole number.
constexpr int defaultAuditPage = 100;

// Shared by the login and the change of one's own password, which count their wrong guesses in the
// same throttles.
const QString throttledText = QStringLiteral("Too many wrong passwords. Wait half a minute and try again.");
const QString wrongCurrentPasswordText = QStringLiteral("The current password is wrong.");
const QString passwordNotChangedText = QStringLiteral("The password could not be changed.");

// Whole seconds, rounded up: a client that waits them is let in.
qint64 secondsToWait(qint64 waitMs)
{
    // Adding 999 before the division rounds up: 1000 ms gives 1 and 1001 ms gives 2. The lower
    // bound of 1 keeps a wait that has just run out from being sent as 0.
    return qMax<qint64>(1, (waitMs + 999) / 1000);
}

// The per-address login limit's refusal names its own wait: a right password is refused by
// it too, so the wrong passwords' text would mislead.
QString tooManyLoginsText(qint64 windowMs)
{
    // The sentence names the length of the whole window, while the Retry-After header of the same
    // answer carries the time left in it.
    return QStringLiteral("Too many logins from this address. Wait %1 seconds and try again.")
        .arg(secondsToWait(windowMs));
}

// 429 for a caller who must wait, saying in Retry-After how long is left.
HttpResponse waitRefusal(const QString &message, qint64 waitMs)
{
    HttpResponse answer = errorResponse(429, message);
    answer.addHeader(QByteArrayLiteral("Retry-After"), QByteArray::number(secondsToWait(waitMs)));
    return answer;
}

// A login's body: both keys read as text whatever they hold, a blank name or an empty
// password refused with the one sentence.
struct LoginBody
{
    QString UserName;
    QString Password;
};

const QString loginRequiredText = QStringLiteral("User name and password are required.");

// The name is trimmed for this test only; the value itself is kept as sent, with any blanks around
// it.
bool NameGiven(const QString &value, const QString &, int, QString &error)
{
    if (!value.trimmed().isEmpty())
        return true;
    error = loginRequiredText;
    return false;
}

// Not trimmed, unlike the name: a password made of blanks counts as given.
bool PasswordGiven(const QString &value, const QString &, int, QString &error)
{
    if (!value.isEmpty())
        return true;
    error = loginRequiredText;
    return false;
}

// Built once, on the first call. The table serves twice: postLogin fills a LoginBody from it, and
// the route registration takes the accepted body keys from it, so a new field reaches both.
const CDBFieldTable<LoginBody> &LoginFields()
{
    static const CDBFieldTable<LoginBody> table({
        BodyText("userName", &LoginBody::UserName).Loosely().TestedBy(&NameGiven),
        BodyText("password", &LoginBody::Password).Loosely().TestedBy(&PasswordGiven),
    });
    return table;
}

// The password a new or changed user account may bring, read as text whatever it holds;
// its rules are the password rules, checked by the route (a change may leave it out).
struct AccountPasswordBody
{
    QString Password;
};

// Kept apart from the user record's own fields, so the plain password travels in its own struct
// and the record receives just the hash.
const CDBFieldTable<AccountPasswordBody> &AccountPasswordFields()
{
    static const CDBFieldTable<AccountPasswordBody> table(
        {BodyText("password", &AccountPasswordBody::Password).Loosely()});
    return table;
}

// A change of one's own password: both read as text whatever they hold; the rules of the new
// one are the password rules, checked after the old one.
struct PasswordChangeBody
{
    QString OldPassword;
    QString NewPassword;
};

// Neither field has a test here: an empty old password fails the comparison with the stored hash,
// and the new one goes through checkPasswordRules in putPassword.
const CDBFieldTable<PasswordChangeBody> &PasswordChangeFields()
{
    static const CDBFieldTable<PasswordChangeBody> table({
        BodyText("oldPassword", &PasswordChangeBody::OldPassword).Loosely(),
        BodyText("newPassword", &PasswordChangeBody::NewPassword).Loosely(),
    });
    return table;
}

HttpResponse accountJsonAnswer(const QJsonObject &object,
                               HttpResponse::StatusCode status = HttpResponse::StatusCode::Ok)
{
    return HttpResponse(object, status);
}

HttpResponse created(const QJsonObject &object)
{
    return accountJsonAnswer(object, HttpResponse::StatusCode::Created);
}

QString remoteAddressText(const HttpRequest &request)
{
    return addressText(request.remoteAddress());
}

// Whether a change would leave no enabled administrator: Refused when it would, Done when it
// would not, Failed (error filled) when the administrators could not be counted. A server
// without any enabled administrator refuses nothing.
Outcome administratorsLeft(IDatabaseConnection &connection, bool group, const QString &name, QString &error)
{
    // With an empty name nobody is left out, so this is the count of all enabled administrators.
    const int total = CountEnabledAdminsExceptUser(connection, QString(), error);
    if (total < 0)
        return Outcome::Failed;
    // Has to come before the second count, which would be 0 as well and would turn every such
    // change into a refusal.
    if (total == 0)
        return Outcome::Done;
    // Counts who remains without this user, or without the administrators that this group alone
    // provides.
    const int others = group ? CountEnabledAdminsExceptGroup(connection, name, error)
                             : CountEnabledAdminsExceptUser(connection, name, error);
    if (others < 0)
        return Outcome::Failed;
    // With two administrators and one of them named, one remains and the change may go on; with a
    // single one named, 0 remain and it is refused. If the named user is no administrator, the
    // count stays above 0.
    return others == 0 ? Outcome::Refused : Outcome::Done;
}

// The user routes and the group routes differ in the word their answers, log lines and
// audit actions use, and in which count the last-administrator rule takes.
struct AccountKind
{
    // Chooses between the group and the user variant of the count and of the delete call; word
    // goes into the texts.
    bool group;
    QString word;
};

const AccountKind UserKind{false, QStringLiteral("user")};
const AccountKind GroupKind{true, QStringLiteral("group")};

// The values index the word tables in changeAnswers and changeDone, so a new value or another
// order needs the same change in each table.
enum class AccountChange { Add, Update, Delete };

QString noSuchAccountText(const AccountKind &kind, const QString &name)
{
    return QStringLiteral("There is no %1 %2.").arg(kind.word, name);
}

// Adding and updating share the word "stored"; only a delete is worded differently.
QString notChangedText(const AccountKind &kind, AccountChange change)
{
    return QStringLiteral("The %1 could not be %2.")
        .arg(kind.word, change == AccountChange::Delete ? QStringLiteral("deleted") : QStringLiteral("stored"));
}

// The answers of a write to the store: a failure goes to the log, not to the caller.
OutcomeAnswers changeAnswers(const AccountKind &kind, AccountChange change, const QString &name)
{
    // In the order of AccountChange. The text describes the step for the log, for example
    // "updating user anna".
    static const char *const doing[] = {"adding", "updating", "deleting"};
    return OutcomeAnswers(lcAccounts,
                          QStringLiteral("%1 %2 %3").arg(QLatin1String(doing[int(change)]), kind.word, name),
                          notChangedText(kind, change));
}

// After a stored change: every session reads its rights again, and the change is logged
// and audited.
void changeDone(ApiServer &server, const HttpRequest &request, const ApiCaller &caller, const AccountKind &kind,
                AccountChange change, const QString &name, const QString &details)
{
    // The log and the audit word an update differently: "user anna updated" in the log, "user
    // changed" with anna as the subject in the audit.
    static const char *const logged[] = {"added", "updated", "deleted"};
    static const char *const audited[] = {"added", "changed", "deleted"};
    // Must follow the write to the database: a session that read its rights again before it would
    // keep the old ones and count them as current.
    server.sessionStore().raiseChangeCount();
    qCInfo(lcAccounts).noquote() << QStringLiteral("%1 %2 %3").arg(kind.word, name, QLatin1String(logged[int(change)]));
    server.writeAudit(request, caller, QStringLiteral("%1 %2").arg(kind.word, QLatin1String(audited[int(change)])),
                      name, details);
}

// The answer of the last-administrator rule, or nothing when the change may go on. Not
// knowing the count refuses the change too: it might remove the last administrator.
GuardAnswer lastAdministratorAnswer(IDatabaseConnection &connection, const AccountKind &kind, AccountChange change,
                                    const QString &name)
{
    QString error;
    const Outcome left = administratorsLeft(connection, kind.group, name, error);
    // Done gives no answer, so the caller goes on. A failed count is answered with the kind's
    // "could not be" sentence, and the error text is left to the log.
    return answerOutcome(
        left, error,
        OutcomeAnswers(lcAccounts, QStringLiteral("counting the administrators"), notChangedText(kind, change))
            .on(Outcome::Refused, 409,
                kind.group ? QStringLiteral("The only administrators are in %1: this would leave nobody to manage "
                                            "users.")
                                 .arg(name)
                           : QStringLiteral("%1 is the only administrator: this would leave nobody to manage users.")
                                 .arg(name)));
}

// Such a caller gets in without an administrator's account and could set one up again, so the
// last-administrator rule is skipped for them.
bool managesWithoutAdministrator(const ApiCaller &caller)
{
    return caller.adminKey || caller.localSetup;
}

// The body of a PUT: the user or group as sent, named by the path whatever the body says.
template <typename R>
bool readNamedAccount(const QJsonObject &body, QString R::*nameField, const QString &name, R &record, QString &message)
{
    // FromJson and Validate both write their refusal into message, and the first one that fails
    // ends the reading.
    if (!R::FromJson(body, record, message))
        return false;
    // Set before Validate, so the rules are applied to the name from the path, which is also the
    // name the store is asked to update.
    record.*nameField = name;
    return record.Validate(message);
}

// The first user must be able to manage the others: the administrators' group, made or made
// an administrators' group, and the user in it.
GuardAnswer makeFirstUserAdministrator(IDatabaseConnection &database, CDBRecord_User &user)
{
    const QString adminsName = administratorsGroupName();
    CDBRecord_UserGroup group;
    QString error;
    // Three cases follow: the group exists, it is missing, or the read failed. A failed read skips
    // the write and is answered below with its own result.
    int result = GetGroup(database, adminsName, group, error);
    if (result == DBResult::NotFound) {
        // Starts from an empty record, so nothing the failed lookup may have left in it is stored.
        group = CDBRecord_UserGroup();
        group.GroupName = adminsName;
        group.Description = administratorsGroupDescription();
        // The group takes the user's date, so user.DateAdded must be set before this function is
        // called.
        group.DateAdded = user.DateAdded;
    }
    if (result == DBResult::Done || result == DBResult::NotFound) {
        // Applies to a group found in the database too; its other fields are written back as they
        // were read.
        group.IsAdmin = true;
        // Adding is tried for both cases. A group that was found, or that someone else made in the
        // meantime, answers Exists and is updated instead.
        result = AddGroup(database, group, error);
        if (result == DBResult::Exists)
            result = UpdateGroup(database, group, error);
    }
    if (GuardAnswer failed =
            answerOutcome(dbOutcome(result), error,
                          OutcomeAnswers(lcAccounts, QStringLiteral("creating the %1 group").arg(adminsName),
                                         QStringLiteral("The first user could not be made an administrator."))))
        return failed;
    // Changes the record in memory only; the membership is stored when the caller adds the user,
    // so this has to run before AddUser. The test keeps a group the body already named from being
    // listed twice.
    if (!user.Groups.contains(adminsName))
        user.Groups.append(adminsName);
    return std::nullopt;
}

// DELETE /api/users/<name> and /api/groups/<name>.
HttpResponse deleteAccount(const AccountKind &kind, const RouteContext &context)
{
    const QString &name = context.argument();
    IDatabaseConnection &database = context.database();
    // The count is taken while the account still exists; after the delete there would be nothing
    // left to refuse.
    if (!managesWithoutAdministrator(context.caller)) {
        if (GuardAnswer refused = lastAdministratorAnswer(database, kind, AccountChange::Delete, name))
            return std::move(*refused);
    }

    QString error;
    // Users and groups differ here just in the store call. A missing name comes back as NotFound
    // and is answered with 404, without an audit entry.
    const Outcome deleted =
        dbOutcome(kind.group ? DeleteGroup(database, name, error) : DeleteUser(database, name, error));
    if (GuardAnswer refused = answerOutcome(
            deleted, error,
            changeAnswers(kind, AccountChange::Delete, name).on(Outcome::NotFound, 404, noSuchAccountText(kind, name))))
        return std::move(*refused);

    // A deleted user's sessions end at once.
    if (!kind.group)
        context.api.sessionStore().dropSessions(name, QByteArray());
    // Raising the change count matters most for a deleted group: its members stay logged in and
    // must lose the rights it gave them.
    changeDone(context.api, context.request, context.caller, kind, AccountChange::Delete, name, QString());
    return accountJsonAnswer(QJsonObject{{QStringLiteral("deleted"), name}});
}

} // namespace

// A group that is missing or cannot be read counts as no administrators' group. That errs towards
// the stricter path: putUser then counts the administrators, and postUser sets up the
// administrators' group for a first user.
bool groupsIncludeAdmin(IDatabaseConnection &connection, const QStringList &groupNames)
{
    for (const QString &name : groupNames) {
        CDBRecord_UserGroup group;
        QString error;
        if (GetGroup(connection, name, group, error) == DBResult::Done && group.IsAdmin)
            return true;
    }
    return false;
}

// The details text for the audit entry of a stored group. Administrators come first, because their
// permission list adds nothing. Otherwise the areas are listed, for example "Rights on: parts,
// orders.", without saying what is allowed on each.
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

// The details text for the audit entry of a stored user, for example "Groups: Sales, Stock;
// disabled; password reset." It records that a password was reset and nothing about the password
// itself.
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

// Used for the session route and for a fresh login. The token is not included; postLogin adds it
// afterwards, so it is sent once, in the answer to the login.
QJsonObject ApiServer::sessionJson(const ApiCaller &caller)
{
    // The rights form the base object. insert replaces an existing key, so the fields below win
    // over a right of the same name.
    QJsonObject answer = caller.rights.ToJson();
    answer.insert(QStringLiteral("userName"), caller.userName);
    answer.insert(QStringLiteral("displayName"), caller.displayName);
    answer.insert(QStringLiteral("adminKey"), caller.adminKey);
    answer.insert(QStringLiteral("open"), caller.localSetup);
    answer.insert(QStringLiteral("accountsAvailable"), accountsSetUp());
    // Kept in milliseconds and sent in whole seconds: 28800000 becomes 28800.
    answer.insert(QStringLiteral("idleSeconds"), sessions.idleMs() / 1000);
    answer.insert(QStringLiteral("server"), QJsonObject{{QStringLiteral("name"), serverDisplayName(config)},
                                                        {QStringLiteral("host"), QSysInfo::machineHostName()},
                                                        {QStringLiteral("version"), QLatin1String(VellartVersionText)},
                                                        {QStringLiteral("built"), dateTimeText()},
                                                        {QStringLiteral("apiLevel"), ApiLevel}});
    // The warning goes to administrators, and the key is left out when there is nothing to warn
    // of. backups can be null, so it is tested before use.
    if (caller.rights.isAdmin && backups) {
        const QString warning = backups->warningText();
        if (!warning.isEmpty())
            answer.insert(QStringLiteral("backupWarning"), warning);
    }
    answer.insert(QStringLiteral("currency"), currentCurrencyJson());
    return answer;
}

namespace {

HttpResponse getSession(const RouteContext &context)
{
    return accountJsonAnswer(context.api.sessionJson(context.caller));
}

// The checks run from cheap to costly: the body, whether there are users at all, the limit per
// address, and then the login itself with its password derivation.
HttpResponse postLogin(const RouteContext &context)
{
    const HttpRequest &request = context.request;
    const QJsonObject &body = context.body;

    LoginBody login;
    QString refusal;
    if (!LoginFields().ReadChecked(body, login, refusal))
        return errorResponse(400, refusal);
    const QString &userName = login.UserName;
    const QString &password = login.Password;

    // Without any user no login can succeed. The two extra keys let a client tell this 401 from
    // that of a wrong password.
    if (!context.api.hasUsers()) {
        QJsonObject answer = errorJson(401, noLoginYetText());
        answer.insert(QStringLiteral("loginAvailable"), false);
        answer.insert(QStringLiteral("noLogins"), true);
        return accountJsonAnswer(answer, HttpResponse::StatusCode::Unauthorized);
    }

    // Before any password is derived: every attempt costs one derivation.
    SessionStore &sessions = context.api.sessionStore();
    const QString address = remoteAddressText(request);
    // A wait of 0 means the attempt may go on; anything else is the time left in milliseconds.
    if (const qint64 waitMs = sessions.loginAttemptWaitMs(address)) {
        qCWarning(lcAccounts).noquote() << QStringLiteral("login refused: too many logins from %1").arg(address);
        return waitRefusal(tooManyLoginsText(sessions.attemptLimit().windowMs()), waitMs);
    }

    LoginSession session;
    QString error;
    // The store checks the password and opens the session in one call; session is used below only
    // after LoggedIn, and every other result returns from inside the switch.
    switch (sessions.login(context.database(), userName, password, address, session, error)) {
    case SessionStore::LoggedIn:
        break;
    // The answer and the log line leave open which of the two was wrong.
    case SessionStore::WrongPassword:
        qCWarning(lcAccounts) << "login refused: wrong user name or password";
        return errorResponse(401, QStringLiteral("The user name or the password is wrong."));
    case SessionStore::AccountDisabled:
        return errorResponse(403, QStringLiteral("This account is disabled."));
    case SessionStore::Throttled:
        // The wait is asked for again after the refusal. Should it have run out in between,
        // secondsToWait still sends at least 1.
        return waitRefusal(throttledText, sessions.passwordWaitMs(userName, address, sessions.now()));
    // Takes in any remaining result, such as a database failure. The error text is written to the
    // log, and the caller gets a general sentence.
    default:
        qCWarning(lcAccounts).noquote() << QStringLiteral("login failed: %1").arg(error);
        return errorResponse(500, QStringLiteral("The login could not be checked."));
    }

    // The request came in before this session existed, so its own caller does not describe the new
    // user. The answer is built from a caller made of the session just opened.
    ApiCaller caller;
    caller.token = session.token;
    caller.userName = session.userName;
    caller.displayName = session.displayName;
    caller.rights = session.rights;
    qCInfo(lcAccounts).noquote() << QStringLiteral("user %1 logged in").arg(caller.userName);
    QJsonObject answer = context.api.sessionJson(caller);
    answer.insert(QStringLiteral("token"), QString::fromLatin1(session.token));
    return accountJsonAnswer(answer);
}

HttpResponse postLogout(const RouteContext &context)
{
    const ApiCaller &caller = context.caller;
    // A caller without a token has no session to end and still gets the same answer, so logging
    // out is harmless to repeat in that case.
    if (!caller.token.isEmpty()) {
        context.api.sessionStore().logout(caller.token);
        qCInfo(lcAccounts).noquote() << QStringLiteral("user %1 logged out").arg(caller.userName);
    }
    return accountJsonAnswer(QJsonObject{{QStringLiteral("loggedOut"), true}});
}

// The order matters: first the throttle, then the old password, then the rules for the new one.
// The new password is not judged before the caller has proved to know the old one.
HttpResponse putPassword(const RouteContext &context)
{
    const ApiCaller &caller = context.caller;
    SessionStore &sessions = context.api.sessionStore();
    PasswordChangeBody change;
    QString refusal;
    if (!PasswordChangeFields().ReadChecked(context.body, change, refusal))
        return errorResponse(400, refusal);
    const QString &oldPassword = change.OldPassword;
    const QString &newPassword = change.NewPassword;

    // The old password is guessed here as at a login, so the login throttles count it.
    const QString address = remoteAddressText(context.request);
    if (const qint64 waitMs = sessions.passwordWaitMs(caller.userName, address, sessions.now()))
        return waitRefusal(throttledText, waitMs);

    // Shared by the read and the write below. The read adds its NotFound answer to a copy, so that
    // answer does not apply to the write.
    const OutcomeAnswers notChanged(lcAccounts, QStringLiteral("changing the password of %1").arg(caller.userName),
                                    passwordNotChangedText);
    CDBRecord_User user;
    QString error;
    const Outcome read = dbOutcome(GetUser(context.database(), caller.userName, user, error));
    // An account that no longer exists is answered like a wrong password, with the same status and
    // sentence.
    if (GuardAnswer refused =
            answerOutcome(read, error, OutcomeAnswers(notChanged).on(Outcome::NotFound, 403, wrongCurrentPasswordText)))
        return std::move(*refused);
    if (!verifyPassword(oldPassword, user.PasswordHash)) {
        // Only a failed comparison counts as a guess; a database error or a new password that
        // breaks the rules does not.
        sessions.recordPasswordFailure(caller.userName, address);
        return errorResponse(403, wrongCurrentPasswordText);
    }
    // Cleared as soon as the old password proved right, so earlier mistakes do not count on when
    // the new password is refused below.
    sessions.clearPasswordFailures(caller.userName, address);

    QString ruleMessage;
    if (!checkPasswordRules(newPassword, ruleMessage))
        return errorResponse(400, ruleMessage);
    // The hash is made from the new password with the current PasswordIterations, whatever count
    // the old hash was made with.
    const Outcome stored = dbOutcome(
        SetUserPassword(context.database(), caller.userName, hashPassword(newPassword, PasswordIterations), error));
    if (GuardAnswer failed = answerOutcome(stored, error, notChanged))
        return std::move(*failed);

    // Runs after the new password is stored. The caller's own token is kept, so they stay logged
    // in here while their other sessions end.
    sessions.dropSessions(caller.userName, caller.token);
    qCInfo(lcAccounts).noquote() << QStringLiteral("user %1 changed their password").arg(caller.userName);
    // Written directly and not through changeDone: no rights change here, so the change count need
    // not be raised.
    context.api.writeAudit(context.request, caller, QStringLiteral("password changed"), caller.userName,
                           QStringLiteral("Their own; their other sessions were ended."));
    return accountJsonAnswer(QJsonObject{{QStringLiteral("changed"), true}});
}

// Named once for both the route's declared query and the handler that reads it, so the two cannot
// drift apart.
const QString AuditLimitItem = QStringLiteral("limit");

HttpResponse getAuditLog(const RouteContext &context)
{
    bool isNumber = false;
    // An absent limit reads as empty text, which is no number, and "20x" is none either; both give
    // the default of 100. A number is passed on to ReadPage as it is, 0 and negative ones
    // included.
    int limit = context.query(AuditLimitItem).toInt(&isNumber, 10);
    if (!isNumber)
        limit = defaultAuditPage;

    QList<CDBRecord_AuditEntry> entries;
    int total = 0;
    QString error;
    const Outcome read = CDBAccess_AuditLog::ReadPage(context.database(), limit, entries, total, error)
                             ? Outcome::Done
                             : Outcome::Failed;
    if (GuardAnswer failed = answerOutcome(read, error,
                                           OutcomeAnswers(lcAccounts, QStringLiteral("reading the audit log"),
                                                          QStringLiteral("The audit log could not be read."))))
        return std::move(*failed);
    QJsonArray list;
    for (const CDBRecord_AuditEntry &entry : entries)
        list.append(entry.ToJson());
    return accountJsonAnswer(QJsonObject{{QStringLiteral("entries"), list}, {QStringLiteral("total"), total}});
}

HttpResponse getUsers(const RouteContext &context)
{
    QList<CDBRecord_User> users;
    QString error;
    const Outcome listed = dbOutcome(ListUsers(context.database(), users, error));
    if (GuardAnswer failed = answerOutcome(listed, error,
                                           OutcomeAnswers(lcAccounts, QStringLiteral("listing users"),
                                                          QStringLiteral("The users could not be read."))))
        return std::move(*failed);
    QJsonArray list;
    for (const CDBRecord_User &user : users)
        list.append(user.ToJson());
    return accountJsonAnswer(QJsonObject{{QStringLiteral("users"), list}});
}

HttpResponse postUser(const RouteContext &context)
{
    CDBRecord_User user;
    QString message;
    // Validate runs only on a body that could be read; message holds the refusal of whichever
    // failed.
    if (!CDBRecord_User::FromJson(context.body, user, message) || !user.Validate(message))
        return errorResponse(400, message);
    AccountPasswordBody given;
    if (!AccountPasswordFields().ReadChecked(context.body, given, message))
        return errorResponse(400, message);
    const QString &password = given.Password;
    // No exception for an empty password as in putUser: a new user's password goes through the
    // rules even when the body leaves it out.
    if (!checkPasswordRules(password, message))
        return errorResponse(400, message);
    user.PasswordHash = hashPassword(password, PasswordIterations);
    // Set by the server, in place of anything the body may have brought, and before
    // makeFirstUserAdministrator, which copies it into a new group.
    user.DateAdded = UtcNowSeconds();

    QString error;
    // A negative count is an error and must not pass for an empty table, or a later user could be
    // made an administrator.
    const int userCount = CountUsers(context.database(), error);
    if (userCount < 0)
        return errorResponse(500, QStringLiteral("The users could not be read."));

    // The first user must be able to manage the others.
    if (userCount == 0 && !groupsIncludeAdmin(context.database(), user.Groups)) {
        // Comes before AddUser, because it puts the administrators' group into user.Groups and the
        // user is then stored with that membership. A first user who already names an
        // administrators' group skips it.
        if (GuardAnswer failed = makeFirstUserAdministrator(context.database(), user))
            return std::move(*failed);
    }

    const Outcome added = dbOutcome(AddUser(context.database(), user, error));
    // NotFound refers to a group the user was to join, not to the user, so it is a fault in the
    // body: 400 with the store's own text.
    if (GuardAnswer refused = answerOutcome(added, error,
                                            changeAnswers(UserKind, AccountChange::Add, user.UserName)
                                                .onErrorText(Outcome::NotFound, 400)
                                                .on(Outcome::Exists, 409,
                                                    QStringLiteral("There already is a user %1.").arg(user.UserName))))
        return std::move(*refused);

    // user.Groups may have grown by the administrators' group, and the audit text names it as
    // well.
    changeDone(context.api, context.request, context.caller, UserKind, AccountChange::Add, user.UserName,
               userSummaryText(user, false));
    return created(user.ToJson());
}

HttpResponse putUser(const RouteContext &context)
{
    const QString &name = context.argument();
    const ApiCaller &caller = context.caller;
    CDBRecord_User user;
    QString message;
    if (!readNamedAccount(context.body, &CDBRecord_User::UserName, name, user, message))
        return errorResponse(400, message);
    AccountPasswordBody given;
    if (!AccountPasswordFields().ReadChecked(context.body, given, message))
        return errorResponse(400, message);
    const QString &password = given.Password;
    // An empty or missing password means that the stored one stays; only a given one has to meet
    // the rules.
    if (!password.isEmpty() && !checkPasswordRules(password, message))
        return errorResponse(400, message);

    // Only a change that takes this user out of the administrators can leave none.
    if (!managesWithoutAdministrator(caller)
        && (user.Disabled || !groupsIncludeAdmin(context.database(), user.Groups))) {
        // For a user who was no administrator before, the count without them is the full count, so
        // the change goes through.
        if (GuardAnswer refused = lastAdministratorAnswer(context.database(), UserKind, AccountChange::Update, name))
            return std::move(*refused);
    }

    // Declared empty here because its text is read below: whether UpdateUser filled it tells a
    // missing group from a missing user.
    QString error;
    const Outcome updated = dbOutcome(UpdateUser(context.database(), user, error));
    OutcomeAnswers answers = changeAnswers(UserKind, AccountChange::Update, name);
    // Not found with a text: a group the user was to join.
    if (error.isEmpty())
        answers.on(Outcome::NotFound, 404, noSuchAccountText(UserKind, name));
    else
        answers.onErrorText(Outcome::NotFound, 400);
    if (GuardAnswer refused = answerOutcome(updated, error, answers))
        return std::move(*refused);

    // The password is a second write, made after the rest of the user is stored; the two can
    // therefore succeed separately.
    const bool passwordReset = !password.isEmpty();
    if (passwordReset) {
        if (SetUserPassword(context.database(), name, hashPassword(password, PasswordIterations), error)
            != DBResult::Done) {
            qCWarning(lcAccounts).noquote()
                << QStringLiteral("resetting the password of %1 failed: %2").arg(name, error);
            // The rest of the change is stored; the user's sessions must see it.
            context.api.sessionStore().raiseChangeCount();
            // Returns before changeDone, so this path raises the change count itself. The sentence
            // tells the caller which half was stored.
            return errorResponse(500, QStringLiteral("The user was stored, but the password could not be changed."));
        }
        qCInfo(lcAccounts).noquote() << QStringLiteral("password of user %1 reset").arg(name);
    }
    // Sessions opened with the old password, or by a user now disabled, end here. The caller's own
    // token is spared, so someone who resets their own password on this route stays logged in.
    if (passwordReset || user.Disabled)
        context.api.sessionStore().dropSessions(name, caller.token);

    changeDone(context.api, context.request, caller, UserKind, AccountChange::Update, name,
               userSummaryText(user, passwordReset));

    // Read back, so the answer also shows what the store holds beyond the body. If that fails, the
    // record as sent is returned: the change is already stored and must not look refused.
    CDBRecord_User stored;
    if (GetUser(context.database(), name, stored, error) != DBResult::Done)
        stored = user;
    return accountJsonAnswer(stored.ToJson());
}

HttpResponse deleteUser(const RouteContext &context)
{
    return deleteAccount(UserKind, context);
}

HttpResponse getGroups(const RouteContext &context)
{
    QList<CDBRecord_UserGroup> groups;
    QString error;
    const Outcome listed = dbOutcome(ListGroups(context.database(), groups, error));
    if (GuardAnswer failed = answerOutcome(listed, error,
                                           OutcomeAnswers(lcAccounts, QStringLiteral("listing groups"),
                                                          QStringLiteral("The groups could not be read."))))
        return std::move(*failed);
    QJsonArray list;
    for (const CDBRecord_UserGroup &group : groups) {
        QJsonObject entry = group.ToJson();
        QStringList members;
        // One lookup per group. A failed one leaves that group with an empty member list, dropping
        // any names read so far, instead of failing the whole answer.
        if (ListGroupMembers(context.database(), group.GroupName, members, error) != DBResult::Done)
            members.clear();
        entry.insert(QStringLiteral("members"), QJsonArray::fromStringList(members));
        list.append(entry);
    }
    return accountJsonAnswer(QJsonObject{{QStringLiteral("groups"), list}});
}

HttpResponse postGroup(const RouteContext &context)
{
    CDBRecord_UserGroup group;
    QString message;
    if (!CDBRecord_UserGroup::FromJson(context.body, group, message) || !group.Validate(message))
        return errorResponse(400, message);
    // The server's own time replaces any date that came with the body.
    group.DateAdded = UtcNowSeconds();

    QString error;
    const Outcome added = dbOutcome(AddGroup(context.database(), group, error));
    // Only a group that already exists gets its own answer, a 409 with its name; other failures
    // fall to the general sentence.
    if (GuardAnswer refused =
            answerOutcome(added, error,
                          changeAnswers(GroupKind, AccountChange::Add, group.GroupName)
                              .on(Outcome::Exists, 409,
                                  QStringLiteral("There already is a group %1.").arg(group.GroupName))))
        return std::move(*refused);

    changeDone(context.api, context.request, context.caller, GroupKind, AccountChange::Add, group.GroupName,
               groupRightsText(group));
    return created(group.ToJson());
}

HttpResponse putGroup(const RouteContext &context)
{
    const QString &name = context.argument();
    CDBRecord_UserGroup group;
    QString message;
    if (!readNamedAccount(context.body, &CDBRecord_UserGroup::GroupName, name, group, message))
        return errorResponse(400, message);

    // A group stored as an administrators' group cannot take that right from anybody, so the count
    // is needed just when IsAdmin is off.
    if (!group.IsAdmin && !managesWithoutAdministrator(context.caller)) {
        // A group that gave nobody the right leaves the count unchanged and passes. If all enabled
        // administrators owe their right to this group, 0 remain and the answer is 409.
        if (GuardAnswer refused = lastAdministratorAnswer(context.database(), GroupKind, AccountChange::Update, name))
            return std::move(*refused);
    }

    QString error;
    const Outcome updated = dbOutcome(UpdateGroup(context.database(), group, error));
    if (GuardAnswer refused = answerOutcome(updated, error,
                                            changeAnswers(GroupKind, AccountChange::Update, name)
                                                .on(Outcome::NotFound, 404, noSuchAccountText(GroupKind, name))))
        return std::move(*refused);

    // Members' sessions read their rights again through the raised change count; nobody is logged
    // out by a change to a group.
    changeDone(context.api, context.request, context.caller, GroupKind, AccountChange::Update, name,
               groupRightsText(group));

    // As for a user, the stored group is returned where it can be read, and otherwise the one that
    // was sent.
    CDBRecord_UserGroup stored;
    if (GetGroup(context.database(), name, stored, error) != DBResult::Done)
        stored = group;
    return accountJsonAnswer(stored.ToJson());
}

HttpResponse deleteGroup(const RouteContext &context)
{
    return deleteAccount(GroupKind, context);
}

} // namespace

// The routes of server/accounts/accountroutes.h, in their order.
void ApiServer::registerAccountRoutes()
{
    using Method = HttpMethod;
    // The base for the session, logout and password routes. user below adds a check to it and
    // leaves caller itself usable as it is.
    const RouteAccess caller = RouteAccess::loggedIn();
    // Only a logged-in user has a password; this is settled before the body is read.
    const RouteAccess user = caller.checking([](const ApiCaller &who) -> GuardAnswer {
        // A caller can be let in without being a user. putPassword looks the account up by
        // userName, so an empty one has to be turned away first.
        if (who.userName.isEmpty())
            return errorResponse(400, QStringLiteral("Only a logged-in user has a password to change."));
        return std::nullopt;
    });
    // Also serves the two DELETE routes, which take their name from the path and read no body.
    const RouteAccess reading = RouteAccess::administrators().withAccounts();
    const RouteAccess writing = RouteAccess::administrators().withBody().withAccounts();
    // Both key lists are needed, because the user record and the password are read from the same
    // body by two separate readers.
    const RouteAccess writingUser =
        writing.readingBody(bodyKeysOf(CDBRecord_User::JsonKeys()) + bodyKeysOf(AccountPasswordFields()));
    const RouteAccess writingGroup = writing.readingBody(bodyKeysOf(CDBRecord_UserGroup::JsonKeys()));

    // Open to any caller who counts as logged in and independent of the account tables;
    // sessionJson reports in accountsAvailable whether those are set up.
    addRoute(QStringLiteral("/api/session"), Method::Get, caller, getSession);
    // Open to anybody, since a caller has no session before this route gives them one.
    addRoute(QStringLiteral("/api/login"), Method::Post,
             RouteAccess::anybody().withBody().readingBody(bodyKeysOf(LoginFields())).withAccounts(), postLogin);
    addRoute(QStringLiteral("/api/logout"), Method::Post, caller, postLogout);
    addRoute(QStringLiteral("/api/password"), Method::Put,
             user.withBody().readingBody(bodyKeysOf(PasswordChangeFields())).withAccounts(), putPassword);
    // The audit log needs the database, not the account tables.
    addRoute(QStringLiteral("/api/audit-log"), Method::Get,
             RouteAccess::administrators()
                 .readingQuery({{AuditLimitItem, QStringLiteral("whole number"), QStringLiteral("the most entries")}})
                 .withDatabase(),
             getAuditLog);
    addRoute(QStringLiteral("/api/users"), Method::Get, reading, getUsers);
    addRoute(QStringLiteral("/api/users"), Method::Post, writingUser, postUser);
    // The <arg> part of the path is what the handler receives from context.argument(), and it
    // decides which user is changed.
    addRoute(QStringLiteral("/api/users/<arg>"), Method::Put, writingUser, putUser);
    addRoute(QStringLiteral("/api/users/<arg>"), Method::Delete, reading, deleteUser);
    addRoute(QStringLiteral("/api/groups"), Method::Get, reading, getGroups);
    addRoute(QStringLiteral("/api/groups"), Method::Post, writingGroup, postGroup);
    addRoute(QStringLiteral("/api/groups/<arg>"), Method::Put, writingGroup, putGroup);
    addRoute(QStringLiteral("/api/groups/<arg>"), Method::Delete, reading, deleteGroup);
}
