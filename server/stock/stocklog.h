#pragma once

#include <QLoggingCategory>

// Warnings of the stock data access that the routes do not log themselves.
Q_DECLARE_LOGGING_CATEGORY(lcStock)
