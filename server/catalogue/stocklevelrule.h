#pragma once

#include <QString>

// The rule products and variants share for how many should always be on the shelf:
// empty, or 1 to 6 digits. Empty text when acceptable, else the sentence for people.
// Trims only for the test.
QString StockLevelError(const QString &text);
