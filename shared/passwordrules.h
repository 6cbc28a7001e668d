#pragma once

#include <QString>

// The rule every new password must meet. Both programs check with it, so the setup
// tool refuses a password before it reaches the server.
constexpr int PasswordMinLength = 8;
constexpr int PasswordMaxLength = 200;

// True when the password may be used; otherwise false with the sentence for the user.
// Lengths count UTF-16 code units; the password is not trimmed.
bool checkPasswordRules(const QString &password, QString &message);
