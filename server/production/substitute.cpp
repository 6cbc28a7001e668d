/*
 * Keeps the rows that say which part may replace which in an assembly template, and answers
 * questions about them. A new row goes through Validate, which ends with the same ValidateValues
 * that a change goes through on its own. The reads, counts and deletes look at a part either as
 * the one replaced within a template, or on both sides in whatever template names it, which is
 * what a part's own deletion needs. No state is kept between calls: the connection comes in with
 * each one, and results and error text go out through references.
 */
#include "server/production/substitute.h"

#include "server/db/sqlhelpers.h"

namespace {

// Handed to CheckFields for a new row and to CheckOwnedValues for the values, so both checks
// single out the same two fields.
const QString KeySubstituteId = QStringLiteral("substituteId");
const QString SubstituteKeyPartId = QStringLiteral("partId");

} // namespace

// GetByParts takes table name and columns from here, while the other statements below spell the
// table name out. A renamed table or column has to be changed in both places.
CDBFieldTable<CDBRecord_AssemblySubstitute> CDBRecord_AssemblySubstitute::BindFields()
{
    return OwnedFieldTable<R>(QStringLiteral("VL_AssemblyTemplateSubstitutes"),
                              {&R::PartID, &R::SubstituteID, &R::Notes});
}

// The order of the checks decides which message is shown: with both parts empty, the one about the
// substitute comes first.
bool CDBRecord_AssemblySubstitute::Validate(QString &error) const
{
    if (!CheckIdAndOwnerTable(Fields(), Owner(), *this, error))
        return false;
    // Only empty texts here: blanks are caught by the name rules below.
    if (SubstituteID.isEmpty()) {
        error = QStringLiteral("Choose the part that may be used instead.");
        return false;
    }
    if (PartID.isEmpty()) {
        error = QStringLiteral("Choose the part of the template it may be used instead of.");
        return false;
    }
    // An exact comparison, so IDs that differ in case count as two parts. Neither can be empty by
    // now.
    if (SubstituteID == PartID) {
        error = QStringLiteral("A part is no substitute for itself.");
        return false;
    }
    // The chain stops at the first check that fails, so error keeps that check's message.
    const QStringList ids = {SubstituteKeyPartId, KeySubstituteId};
    return CheckOwnerId(Fields(), Owner(), *this, error) && Fields().CheckFields(*this, error, &ids)
           && ValidateValues(error);
}

bool CDBRecord_AssemblySubstitute::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error, {SubstituteKeyPartId, KeySubstituteId});
}

CDatabaseTableTemplate CDBAccess_AssemblySubstitutes::TableTemplate()
{
    return DescribedTable(QStringLiteral("VL_AssemblyTemplateSubstitutes")).Table;
}

// The condition becomes part of the statement's text, so it should be fixed text with a ? for
// whatever varies, and values must follow the order of those marks.
int CDBAccess_AssemblySubstitutes::CountWhere(IDatabaseConnection &db, const QString &condition,
                                              const QVariantList &values, QString &error)
{
    return QueryInt(db, QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyTemplateSubstitutes WHERE ") + condition,
                    values, error);
}

int CDBAccess_AssemblySubstitutes::CountForTemplate(IDatabaseConnection &db, const QString &templateId, QString &error)
{
    return CountWhere(db, QStringLiteral("TemplateID = ?"), {BindText(templateId)}, error);
}

int CDBAccess_AssemblySubstitutes::CountForPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    // The ID is bound twice, once for each mark. With A replaced by B in one row and C replaced by
    // A in another, the count for A is 2.
    return CountWhere(db, QStringLiteral("PartID = ? OR SubstituteID = ?"), {BindText(partId), BindText(partId)},
                      error);
}

bool CDBAccess_AssemblySubstitutes::CountForParts(IDatabaseConnection &db, const QStringList &partIds,
                                                  QHash<QString, int> &counts, QString &error)
{
    // The count is taken per key K.Key, so a row pairing A with B adds one to A and one to B.
    // Adding the counts up would therefore count such a row twice when both parts are asked for.
    return CountForEachKey(db,
                           QStringLiteral("SELECT COUNT(*) FROM VL_AssemblyTemplateSubstitutes WHERE PartID = K.Key OR "
                                          "SubstituteID = K.Key"),
                           partIds, {}, counts, error);
}

// The direction matters: a row that lets B replace A is not found when asking whether A may
// replace B.
int CDBAccess_AssemblySubstitutes::GetByParts(IDatabaseConnection &db, const QString &templateId, const QString &partId,
                                              const QString &substituteId, Record &out, QString &error)
{
    const auto &fields = Record::Fields();
    return db
        .Exec(QStringLiteral("SELECT %1 FROM %2 WHERE TemplateID = ? AND PartID = ? AND SubstituteID = ?")
                  .arg(fields.Columns, fields.Table),
              {BindText(templateId), BindText(partId), BindText(substituteId)})
        .ReadFirst(out, &Record::ReadRow, error);
}

int CDBAccess_AssemblySubstitutes::ListByOwner(IDatabaseConnection &db, const QString &ownerTable,
                                               const QString &ownerId, QList<Record> &out, QString &error)
{
    out.clear();
    if (!IsOwnerTable(ownerTable))
        return DBResult::Done;
    // The columns are written out because of the joins and must stay in the order ReadRow expects.
    // Left joins keep a row whose part is gone from VL_Parts. The IDs in the ordering keep rows
    // together when names tie: with two parts called "Bolt", the substitutes of one are listed
    // before those of the other.
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT S.ID, S.TemplateID, S.PartID, S.SubstituteID, S.Notes, S.DateAdded FROM "
                               "VL_AssemblyTemplateSubstitutes S LEFT JOIN VL_Parts P ON P.PartID = S.PartID LEFT JOIN "
                               "VL_Parts U ON U.PartID = S.SubstituteID WHERE S.TemplateID = ? ORDER BY LOWER(P.Name), "
                               "S.PartID, LOWER(U.Name), S.SubstituteID"),
                {BindText(ownerId)});
    return result.ReadAll(out, static_cast<int>(result.Rows.size()), &Record::ReadRow, error);
}

int CDBAccess_AssemblySubstitutes::ListForTemplatePart(IDatabaseConnection &db, const QString &templateId,
                                                       const QString &partId, QStringList &out, QString &error)
{
    out.clear();
    const CDBQueryResult result =
        db.Exec(QStringLiteral("SELECT S.SubstituteID FROM VL_AssemblyTemplateSubstitutes S LEFT JOIN VL_Parts U ON "
                               "U.PartID = S.SubstituteID WHERE S.TemplateID = ? AND S.PartID = ? ORDER BY "
                               "LOWER(U.Name), S.SubstituteID"),
                {BindText(templateId), BindText(partId)});
    // A failed read must not pass for an empty list, which tells ApplySubstitutions that the
    // template allows no substitute.
    if (!result.Ok) {
        error = result.Error;
        return DBResult::Error;
    }
    for (int row = 0; row < result.Rows.size(); ++row)
        out.append(RowText(result, row, 0));
    return DBResult::Done;
}

int CDBAccess_AssemblySubstitutes::DeleteForPart(IDatabaseConnection &db, const QString &partId, QString &error)
{
    return ExecStatement(db,
                         QStringLiteral("DELETE FROM VL_AssemblyTemplateSubstitutes WHERE PartID = ? OR "
                                        "SubstituteID = ?"),
                         {BindText(partId), BindText(partId)}, error);
}

bool CDBAccess_AssemblySubstitutes::DeleteForParts(IDatabaseConnection &db, const QStringList &partIds, QString &error)
{
    return WriteOverKeys(db,
                         QStringLiteral(
                             "DELETE FROM VL_AssemblyTemplateSubstitutes WHERE PartID IN (SELECT Key FROM K) "
                             "OR SubstituteID IN (SELECT Key FROM K)"),
                         partIds, {}, error);
}

int CDBAccess_AssemblySubstitutes::DeleteForTemplatePart(IDatabaseConnection &db, const QString &templateId,
                                                         const QString &partId, QString &error)
{
    // Matches the replaced side alone: for A, the row letting B replace A goes, while the row
    // letting A replace C stays.
    return ExecStatement(db,
                         QStringLiteral("DELETE FROM VL_AssemblyTemplateSubstitutes WHERE TemplateID = ? AND "
                                        "PartID = ?"),
                         {BindText(templateId), BindText(partId)}, error);
}
