/*
 * Moves rows that an older schema left in places or words the present one no longer uses. One
 * function changes stored table words from batches to jobs, one splits the shared attribute table
 * into those of parts and products, and one gives parts a supplier line for the supplier they
 * name. All three look for rows still in the old state, so a repeated run takes up what an earlier
 * one left. Only the attribute move opens a transaction here; the other two rely on being able to
 * run again.
 */
#include "server/db/schemadatamoves.h"

#include "server/db/databaseconnection.h"
#include "server/db/results.h"
#include "server/db/schema.h"
#include "server/db/schemadialect.h"
#include "server/db/sqlhelpers.h"
#include "server/db/transaction.h"

#include <QUuid>

namespace {

void AddMoveNote(QStringList *notes, const QString &note)
{
    if (notes)
        notes->append(note);
}

struct OwnerWordColumn
{
    // A table and the column in it whose values name other tables by word.
    const char *Table;
    const char *Column;
};

// In this order; the permission table keeps one row per group and area.
const OwnerWordColumn BatchWordColumns[] = {
    {"VL_JobMachines", "OwnerTable"},
    {"VL_JobWaste", "OwnerTable"},
    {"VL_Schedule", "OwnerTable"},
    {"VL_UserGroupPermissions", "TableName"},
};

struct WordPair
{
    const char *Old;
    const char *New;
};

// Old word first, new word second. These are words stored in rows, not the names of database
// tables.
const WordPair BatchWords[] = {
    {"assemblyBatches", "jobs"},
    {"assemblyBatchTemplates", "jobTemplates"},
};

// Says where the attributes of one kind of owner go: OwnerWord picks the rows in the old table,
// Target receives them, OwnerColumn is Target's column for the owner's ID, and Groups is the table
// that gets the groups made from the categories.
struct AttributeKind
{
    const char *OwnerWord;
    const char *Target;
    const char *OwnerColumn;
    const char *Groups;
};

// Rows with an owner word not listed here are not moved, and they keep the old table from being
// dropped.
const AttributeKind AttributeKinds[] = {
    {"parts", "VL_PartAttributes", "PartID", "VL_PartAttributeGroups"},
    {"products", "VL_ProductAttributes", "ProductID", "VL_ProductAttributeGroups"},
};

const char *const LegacyAttributes = "VL_Attributes";

QString AttributeMoveFailed(const char *step, const QString &reason)
{
    return QStringLiteral("giving parts and products attributes of their own: %1 failed: %2")
        .arg(QLatin1String(step), reason);
}

} // namespace

bool RenameBatchOwnerWords(IDatabaseConnection &connection, QString &error, QStringList *notes)
{
    const CSchemaDialect &dialect = SchemaDialectFor(connection.DriverName());
    int total = 0;
    for (const OwnerWordColumn &place : BatchWordColumns) {
        const QString table = QLatin1String(place.Table);
        const QString column = QLatin1String(place.Column);
        // The build creates all four tables before this move; the check lets the function pass
        // over a table that is not there.
        if (!TableExists(connection, table))
            continue;
        // A group may hold a row under both the old and the new word here, and changing the old
        // one would then give it two rows for the same area. The flag tells ReplaceWord about this
        // case.
        const bool permissions = table == QLatin1String("VL_UserGroupPermissions");
        for (const WordPair &words : BatchWords) {
            const QString oldWord = QLatin1String(words.Old);
            const QString newWord = QLatin1String(words.New);
            const CDBQueryResult counted = connection.Exec(dialect.CountRowsWithWord(table, column), {oldWord});
            if (!counted.Ok) {
                error = QStringLiteral("calling the batches jobs: reading %1 failed: %2").arg(table, counted.Error);
                return false;
            }
            // Counts the rows that still have the old word. This is also what makes a repeated run
            // cheap, as 0 skips both changing statements.
            const int count = counted.Value(0, 0).toInt();
            if (count == 0)
                continue;
            // If the replacement succeeds and the delete after it fails, the rows left under the
            // old word are counted again at the next run and the work is finished then.
            CDBQueryResult changed =
                connection.Exec(dialect.ReplaceWord(table, column, permissions, newWord), {newWord, oldWord});
            // Rows of groups that already had a row under the new word go: that row stands.
            if (changed.Ok)
                changed = connection.Exec(dialect.DeleteRowsWithWord(table, column), {oldWord});
            if (!changed.Ok) {
                error = QStringLiteral("calling the batches jobs: changing %1 failed: %2").arg(table, changed.Error);
                return false;
            }
            // Adds the rows found before the change, whether they were renamed or deleted: of 5
            // rows with 1 deleted, total still grows by 5.
            total += count;
        }
    }
    if (total > 0)
        AddMoveNote(notes,
                    QStringLiteral("assembly batches are jobs: %1 rows that named their tables changed").arg(total));
    return true;
}

bool MoveLegacyAttributes(IDatabaseConnection &connection, const QString &now, QString &error, QStringList *notes)
{
    // The usual case once the move is complete, because the old table is dropped at the end.
    if (!TableExists(connection, QLatin1String(LegacyAttributes)))
        return true;
    const CSchemaDialect &dialect = SchemaDialectFor(connection.DriverName());

    // Covers both kinds, so a failure with the products also keeps the move of the parts from
    // being committed.
    CDBTransaction transaction(connection);
    if (!transaction.Ok()) {
        error = AttributeMoveFailed("starting the transaction", transaction.Reason());
        return false;
    }

    int moved = 0;
    QStringList kindNotes;
    for (const AttributeKind &kind : AttributeKinds) {
        const QString ownerWord = QLatin1String(kind.OwnerWord);
        const QString target = QLatin1String(kind.Target);
        const QString ownerColumn = QLatin1String(kind.OwnerColumn);
        const QString groups = QLatin1String(kind.Groups);
        const QString countSql = dialect.CountLegacyAttributesOfKind();

        const CDBQueryResult counted = connection.Exec(countSql, {ownerWord});
        if (!counted.Ok) {
            error = AttributeMoveFailed("counting the attributes", counted.Error);
            return false;
        }
        const int count = counted.Value(0, 0).toInt();
        if (count == 0)
            continue;

        // The groups come first because the next statement is given the groups table to place the
        // moved attributes in.
        CDBQueryResult result = connection.Exec(dialect.GroupsFromCategories(groups), {now, ownerWord});
        if (!result.Ok) {
            error = AttributeMoveFailed("making groups of the categories", result.Error);
            return false;
        }
        result = connection.Exec(dialect.MoveLegacyAttributes(target, ownerColumn, groups), {now, ownerWord});
        if (!result.Ok) {
            error = AttributeMoveFailed("moving the attributes", result.Error);
            return false;
        }
        // Is given the target table as well as the old rows' owner word, so that it can take out
        // just the rows that were copied.
        result = connection.Exec(dialect.DeleteMovedLegacyAttributes(target, ownerColumn), {ownerWord});
        if (!result.Ok) {
            error = AttributeMoveFailed("taking the moved attributes out of the old table", result.Error);
            return false;
        }
        // Rows that could not be copied stay behind, so count what really left the old table.
        const CDBQueryResult left = connection.Exec(countSql, {ownerWord});
        if (!left.Ok) {
            error = AttributeMoveFailed("counting the attributes", left.Error);
            return false;
        }
        // With 12 rows counted before and 2 left behind, 10 were moved.
        const int movedOfKind = count - left.Value(0, 0).toInt();
        moved += movedOfKind;
        if (movedOfKind > 0) {
            kindNotes.append(
                QStringLiteral("moved %1 attribute(s) of %2 from %3 to %4")
                    .arg(QString::number(movedOfKind), ownerWord, QLatin1String(LegacyAttributes), target));
        }
    }

    if (!transaction.Commit()) {
        error = AttributeMoveFailed("storing it", transaction.Reason());
        return false;
    }
    // Notes only for what was stored.
    for (const QString &note : kindNotes)
        AddMoveNote(notes, note);

    // Counts the rows of all owners, not just the two kinds above. When some remain the function
    // still succeeds, the table stays, and the next run tries them again.
    const CDBQueryResult remaining = connection.Exec(dialect.CountLegacyAttributes());
    if (!remaining.Ok) {
        error = AttributeMoveFailed("looking at what is left", remaining.Error);
        return false;
    }
    if (remaining.Value(0, 0).toInt() == 0) {
        // Runs after the commit, so a failure here does not undo the move. The next run then finds
        // no rows of either kind, comes straight to this drop and reports 0 moved.
        const CDBQueryResult dropped = connection.Exec(dialect.DropTable(QLatin1String(LegacyAttributes)));
        if (!dropped.Ok) {
            error = AttributeMoveFailed("removing the old table", dropped.Error);
            return false;
        }
        // A version row left behind would only make a later table of that name fail its create step.
        connection.Exec(dialect.DeleteVersionRows(QString::fromLatin1(SchemaVersionTableName)),
                        {QLatin1String(LegacyAttributes)});
        AddMoveNote(notes, QStringLiteral("removed the %1 table (%2 attribute(s) moved)")
                               .arg(QLatin1String(LegacyAttributes), QString::number(moved)));
    }
    return true;
}

bool PartSuppliersAddMainSupplierLines(IDatabaseConnection &connection, const QString &dateAdded, int &count,
                                       QString &error)
{
    // Counts the lines added by this call. Of 3 parts that name a supplier, with 1 having its line
    // already, it ends at 2.
    count = 0;
    // Looked up by the pair: by the supplier alone this ran for half a minute on 100,000 parts.
    const CDBQueryResult missing = connection.Exec(QStringLiteral(
        "SELECT P.PartID, P.SupplierID FROM VL_Parts P WHERE P.SupplierID IS NOT NULL AND P.SupplierID <> '' "
        "AND NOT EXISTS (SELECT 1 FROM VL_PartSuppliers L WHERE L.PartID = P.PartID AND L.SupplierID = P.SupplierID)"));
    if (!missing.Ok) {
        error = missing.Error;
        return false;
    }
    // The parts were read in full before the first insert. There is no transaction around the
    // loop: lines added before a failure stay, and the query leaves those parts out next time.
    for (int row = 0; row < missing.Rows.size(); ++row) {
        const QString id = NewId();
        const QString empty = QStringLiteral("");
        // The values stand in the order of the column list, eight of each, so a change to one
        // needs the same change to the other.
        const int inserted =
            InsertRow(connection, "VL_PartSuppliers",
                      "ID, PartID, SupplierID, SupplierPartNumber, PackQuantity, PackPrice, Notes, DateAdded", id,
                      {id, BindText(missing.Value(row, 0).toString()), BindText(missing.Value(row, 1).toString()),
                       empty, empty, empty, empty, BindText(dateAdded)},
                      error);
        // Gives this outcome a sentence of its own; for other failures the text comes from
        // InsertRow.
        if (inserted == DBResult::Exists)
            error = QStringLiteral("a supplier line with the ID %1 is there already").arg(id);
        if (inserted != DBResult::Done)
            return false;
        ++count;
    }
    return true;
}
