#include "shared/passwordrules.h"

bool checkPasswordRules(const QString &password, QString &message)
{
    if (password.size() < kPasswordMinLength) {
        message = QStringLiteral("The password must have at least %1 characters.").arg(kPasswordMinLength);
        return false;
    }
    if (password.size() > kPasswordMaxLength) {
        message = QStringLiteral("The password is too long; the limit is %1 characters.").arg(kPasswordMaxLength);
        return false;
    }
    return true;
}
