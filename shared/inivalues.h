#pragma once

#include <QString>

class QSettings;

// Reads one value of an INI file exactly as written (only trimmed): no quotes removed, no
// escapes interpreted. Section and key names match whatever their case; an empty section or
// "General" means the keys above the first header and those under [General].
QString readIniValue(const QString &filePath, const QString &section, const QString &key, bool *found = nullptr);

// The raw text of a value when it holds a backslash and is not quoted (a Windows path that the
// ordinary INI reader would take for escapes); the fallback otherwise.
QString rawIniValueOr(const QString &filePath, const QString &section, const QString &key, const QString &fallback);

// A settings word for yes or no: true, yes, 1, on or false, no, 0, off, whatever the case and
// spaces around it. False (value untouched) for any other text.
bool parseBoolWord(const QString &text, bool &value);

// The value as text; an unquoted value with commas (which the INI reader splits into a list)
// comes back joined with "," and nothing between the items.
QString settingValueOr(QSettings &settings, const QString &key, const QString &fallback);
