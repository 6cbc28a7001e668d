#pragma once

#include "server/db/tabletemplate.h"

// The words the table builders write their columns in, so that a table reads as the list of
// its columns and what many tables share is said here once.
namespace columncodes {

// The usual width of a short text: a record's ID, a name, a user name.
constexpr qint32 ShortText = 200;
// Notes and descriptions.
constexpr qint32 LongText = 2048;
// A product variant's attributes as one text.
constexpr qint32 VariantText = 1000;

inline CTableColumnEntry Text(const char *name, qint32 size = ShortText)
{
    return {name, CDBColumnSizedText, size};
}

// Numbers and 0/1 flags.
inline CTableColumnEntry Whole(const char *name)
{
    return {name, CDBColumnWholeNumber, 0};
}

// A price as decimal text.
inline CTableColumnEntry Price(const char *name)
{
    return {name, CDBColumnPriceText, 0};
}

// A time stamp (UTC ISO 8601).
inline CTableColumnEntry Date(const char *name)
{
    return {name, CDBColumnDateText, 0};
}

inline CTableColumnEntry Binary(const char *name)
{
    return {name, CDBColumnBinary, 0};
}

// The text key of a table whose keys the records bring; as wide as a short text.
inline CTableColumnEntry TextKey(const char *name)
{
    return CTableColumnEntry{name, CDBColumnKeyText, ShortText}.Key();
}

// The key of a table whose keys the server makes; as wide as a short text, so that a key a
// record brings fits too.
inline CTableColumnEntry GeneratedKey(const char *name)
{
    return CTableColumnEntry{name, CDBColumnGeneratedId, ShortText}.Key();
}

inline CTableColumnEntry Description()
{
    return Text("Description", LongText);
}

inline CTableColumnEntry Notes()
{
    return Text("Notes", LongText);
}

inline CTableColumnEntry DateAdded()
{
    return Date("DateAdded");
}

// What names a record for people: its name and its description.
inline CTableColumns NameAndDescription()
{
    return {Text("Name"), Description()};
}

// The end of most tables: the row's notes and when it was added.
inline CTableColumns NotesAndDate()
{
    return {Notes(), DateAdded()};
}

// Why, by whom and when a row was put down.
inline CTableColumns ReasonUserAndDate()
{
    return {Text("Reason", 500), Text("UserName"), DateAdded()};
}

// The owner of an owned row: the owner's collection and its ID.
inline CTableColumns Owner(qint32 collectionSize)
{
    return {Text("OwnerTable", collectionSize), Text("OwnerID")};
}

// Where a lot lies: up to four levels, each of which may be missing.
inline CTableColumns Locations()
{
    return {Text("Location1").Null(), Text("Location2").Null(), Text("Location3").Null(), Text("Location4").Null()};
}

// The variant of a product that a row names: its ID and its attributes as text.
inline CTableColumns Variant()
{
    return {Text("VariantID"), Text("Variant", VariantText)};
}

// The hours a machine takes over a piece of work.
inline CTableColumns MachineHours()
{
    return {Text("SetupHours", 20), Text("RunHours", 20), Text("TeardownHours", 20)};
}

} // namespace columncodes

// The layout of a named entry, which several tables share: ID, Name, Description, DateAdded.
CDatabaseTableTemplate NamedEntryTable(const char *name);
