#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One input part of an assembly template (a row of VL_AssemblyTemplateParts) with how much
// of it one build uses. Its JSON, its values' checks and its decoration are those of a
// product's part line; the owner is always a template, so only its ID is stored.
struct CDBRecord_AssemblyTemplatePart : CDBOwnedRecord<CDBRecord_AssemblyTemplatePart>
{
    QString PartID;
    QString Quantity; // at most 6 integer digits and 3 decimals, above 0
    QString Notes;

    // JSON: trims the quantity.
    static CDBFieldTable<CDBRecord_AssemblyTemplatePart> BindFields();

    // A new line: ID, owner, part, then ValidateValues.
    bool Validate(QString &error) const;
    // What a change may touch: the quantity and the notes.
    bool ValidateValues(QString &error) const;
};

// A line of a part counted in whole units must say a whole number.
bool CheckWholeUnits(const CDBRecord_AssemblyTemplatePart &line, bool wholeUnits, QString &error);

struct CDBTable_AssemblyTemplateParts : CDBOwnedTableOf<CDBRecord_AssemblyTemplatePart>
{ };

// A template's part lines, by the part's name, then part ID, then line ID. An update writes
// the quantity and the notes. Nothing here opens a transaction.
class CDBAccess_AssemblyTemplateParts : public CDBOwnedAccess<CDBTable_AssemblyTemplateParts>
{
public:
    // The most lines one list reads.
    static constexpr int MaxLines = 100000;

    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error)
    {
        return CDBOwnedAccess::ListByOwner(db, ownerTable, ownerId, out, error, MaxLines);
    }
    // The first line the database returns for the pair.
    static int GetByPart(IDatabaseConnection &db, const QString &templateId, const QString &partId, Record &out,
                         QString &error)
    {
        return FindOfOwner(db, templateId, QStringLiteral("PartID"), partId, out, error);
    }
};
