#pragma once

#include "server/db/tabletemplate.h"

// Short names for the table builders, so each column reads as one line of its table.
namespace columncodes {
constexpr CDBColumnType Whole = CDBColumnWholeNumber;
constexpr CDBColumnType Price = CDBColumnPriceText;
constexpr CDBColumnType Date = CDBColumnDateText;
constexpr CDBColumnType Text = CDBColumnSizedText;
constexpr CDBColumnType KeyText = CDBColumnKeyText;
constexpr CDBColumnType Binary = CDBColumnBinary;
constexpr CDBColumnType Id = CDBColumnGeneratedId;
constexpr bool Null = true;
constexpr bool NotNull = false;
constexpr bool Key = true;
} // namespace columncodes

// The layout of a named entry, which several tables share: ID, Name, Description, DateAdded.
CDatabaseTableTemplate NamedEntryTable(const char *name);
