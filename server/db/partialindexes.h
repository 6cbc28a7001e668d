#pragma once

#include "server/db/tables.h"

#include <QList>
#include <QString>

// Indexes of some of a table's rows: a few rows that a statement looks for among very many.
// Made and kept as the secondary indexes are (CreateSecondaryIndexes makes these too). A
// statement reads such an index only where its own WHERE holds the index's condition word for
// word, so the statements and the index share the condition's text.
struct CDatabasePartialIndex
{
    CDatabaseIndex Index;
    QString Where; // the rows it holds, as SQL text
    // Made on SQLite only: one that holds a table's columns for reads that otherwise fetch each
    // row from the table, where PostgreSQL's rows of long texts could pass its index row size.
    bool SqliteOnly = false;
};

const QList<CDatabasePartialIndex> &PartialIndexes();
// The statement that makes the index when it is missing.
QString CreatePartialIndexSql(const CDatabasePartialIndex &index);

// The parts that have a reorder level, as the condition of a WHERE on VL_Parts.
extern const char *const LevelledPartsCondition;
