/*
 * Describes how a row of waste put down maps between its table, its JSON and its checks, and holds
 * the few statements and refusals particular to it. Fields() is the shared base: both validations
 * work from its table. A new row goes through Validate, which ends in ValidateValues; a change
 * needs only the latter. Settling with stock comes afterwards, through WriteTakenAndCost.
 */
#include "server/machines/jobwaste.h"
#include "server/machines/requirement.h"

#include "server/catalogue/productpart.h"
#include "server/db/validators.h"

namespace {

// Fits CheckLineQuantity to the signature Testing takes; the two unnamed arguments have no effect
// on the result.
bool QuantityTest(const QString &value, const QString &, int, QString &error)
{
    return CheckLineQuantity(value, error);
}

} // namespace

const CDBFieldTable<CDBRecord_JobWaste> &CDBRecord_JobWaste::Fields()
{
    using R = CDBRecord_JobWaste;
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const CDBFieldTable<R> table = [] {
        CDBFieldTable<R> fields =
            OwnedFieldTable<R>(QStringLiteral("VL_JobWaste"), {
                                                                  Bind("WasteTypeID", &R::WasteTypeID),
                                                                  Bind("Quantity", &R::Quantity),
                                                                  Bind("Notes", &R::Notes),
                                                                  Bind("PartID", &R::PartID),
                                                                  Bind("Cost", &R::Cost),
                                                                  Bind("Taken", &R::Taken),
                                                              });
        // The body names its first wrong key in this order, not the columns'. Literal keys:
        // the table may be built before this file's statics.
        fields
            .ReadInOrder({QStringLiteral("id"), QStringLiteral("ownerTable"), QStringLiteral("ownerId"),
                          QStringLiteral("wasteTypeId"), QStringLiteral("partId"), QStringLiteral("cost"),
                          QStringLiteral("quantity"), QStringLiteral("notes"), QStringLiteral("dateAdded")})
            .Testing(QStringLiteral("quantity"), &QuantityTest);
        return fields;
    }();
    return table;
}

// The checks are chained with &&, so the first that fails ends the validation and error keeps its
// message.
bool CDBRecord_JobWaste::Validate(QString &error) const
{
    static const QStringList material = {QStringLiteral("partId")};
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, QStringLiteral("wasteTypeId"),
                                    QStringLiteral("Choose the kind of waste."), error)
           && Fields().CheckFields(*this, error, &material) && ValidateValues(error);
}

bool CDBRecord_JobWaste::ValidateValues(QString &error) const
{
    // The two keys are left out here: Validate has checked them for a new row, and a change
    // doesn't set them.
    return CheckOwnedValues(Fields(), Owner(), *this, error, {QStringLiteral("wasteTypeId"), QStringLiteral("partId")});
}

QString RefuseJobWaste(const QString &ownerTable)
{
    // Case matters: "jobs" gets the refusal, while "Jobs" or "assemblies" gets the empty text.
    if (ownerTable != QLatin1String("jobs"))
        return QString();
    return QStringLiteral("Waste is put down for each assembly, not for the job: a job's list is its assemblies' "
                          "added up. Open the assembly and put the waste down there.");
}

int CDBAccess_JobWaste::WriteTakenAndCost(IDatabaseConnection &db, const QString &id, const QString &taken,
                                          const QString &cost, QString &error)
{
    // An UPDATE that matches no row still succeeds in SQL, so the row is looked up first to tell a
    // missing ID from a finished write.
    const int found = ExistsById(db, "VL_JobWaste", id, error);
    return DBAccess::WriteWhenPresent(found, db,
                                      QStringLiteral("UPDATE VL_JobWaste SET Taken = ?, Cost = ? WHERE ID = ?"),
                                      {BindText(taken), BindText(cost), BindText(id)}, error);
}
