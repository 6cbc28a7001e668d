/*
 * Holds a password's length against both limits, which are themselves allowed (8 and 200 pass),
 * and writes the message only when it refuses.
 */
#include "shared/passwordrules.h"

bool checkPasswordRules(const QString &password, QString &message)
{
    if (password.size() < PasswordMinLength) {
        message = QStringLiteral("The password must have at least %1 characters.").arg(PasswordMinLength);
        return false;
    }
    if (password.size() > PasswordMaxLength) {
        message = QStringLiteral("The password is too long; the limit is %1 characters.").arg(PasswordMaxLength);
        return false;
    }
    return true;
}
