/*
 * Ties a waste entry's columns, JSON keys and checks together, and stores what settling the entry
 * took from stock. The field table carries the quantity test with it, and the checks work from
 * that table: a new row goes through identity, material and values, while a change can run the
 * values alone. Storing the settled amounts leaves the quantity and the notes as they are.
 */
#include "server/production/jobwaste.h"
#include "server/db/tabledescription.h"
#include "server/production/requirement.h"

#include "server/catalogue/productpart.h"
#include "server/db/validators.h"

namespace {

// Fits CheckLineQuantity to the signature that Testing takes; the unnamed arguments have no say in
// the answer.
bool WasteQuantityTest(const QString &value, const QString &, int, QString &error)
{
    return CheckLineQuantity(value, error);
}

} // namespace

CDBFieldTable<CDBRecord_JobWaste> CDBRecord_JobWaste::BindFields()
{
    // The body names its first wrong key in this order, not the columns'. Literal keys:
    // the table may be built before this file's statics.
    return OwnedFieldTable<R>(QStringLiteral("VL_JobWaste"),
                              {&R::WasteTypeID, &R::Quantity, &R::Notes, &R::PartID, &R::Cost, &R::Taken})
        .ReadInOrder({QStringLiteral("id"), QStringLiteral("ownerTable"), QStringLiteral("ownerId"),
                      QStringLiteral("wasteTypeId"), QStringLiteral("partId"), QStringLiteral("cost"),
                      QStringLiteral("quantity"), QStringLiteral("notes"), QStringLiteral("dateAdded")})
        .Testing(QStringLiteral("quantity"), &WasteQuantityTest);
}

bool CDBRecord_JobWaste::Validate(QString &error) const
{
    static const QStringList material = {QStringLiteral("partId")};
    // The chain stops at the first check that fails, so error holds the sentence of the earliest
    // problem and later checks cannot overwrite it.
    return CheckOwnedIdentityNaming(Fields(), Owner(), *this, QStringLiteral("wasteTypeId"),
                                    QStringLiteral("Choose the kind of waste."), error)
           && Fields().CheckFields(*this, error, &material) && ValidateValues(error);
}

bool CDBRecord_JobWaste::ValidateValues(QString &error) const
{
    return CheckOwnedValues(Fields(), Owner(), *this, error, {QStringLiteral("wasteTypeId"), QStringLiteral("partId")});
}

QString RefuseJobWaste(const QString &ownerTable)
{
    if (ownerTable != TableKey::Jobs)
        return QString();
    return QStringLiteral("Waste is put down for each assembly, not for the job: a job's list is its assemblies' "
                          "added up. Open the assembly and put the waste down there.");
}

int CDBAccess_JobWaste::WriteTakenAndCost(IDatabaseConnection &db, const QString &id, const QString &taken,
                                          const QString &cost, QString &error)
{
    // An UPDATE that matches no row still succeeds in SQL, so the row is looked for first; that is
    // how the caller can tell a missing entry from a stored one.
    const int found = ExistsById(db, "VL_JobWaste", id, error);
    return DBAccess::WriteWhenPresent(found, db,
                                      QStringLiteral("UPDATE VL_JobWaste SET Taken = ?, Cost = ? WHERE ID = ?"),
                                      {BindText(taken), BindText(cost), BindText(id)}, error);
}
