#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/db/tabletemplate.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// One row of VL_AssemblyTemplateSubstitutes: in one template, a part that may stand in for
// one of the template's own parts. Once written only its notes change.
struct CDBRecord_AssemblySubstitute : CDBOwnedRecord<CDBRecord_AssemblySubstitute>
{
    QString PartID;       // the template's part that may be replaced
    QString SubstituteID; // the part that may stand in for it
    QString Notes;

    // JSON: nothing trimmed.
    static CDBFieldTable<CDBRecord_AssemblySubstitute> BindFields();

    // A new row: ID, owner, substitute, part, the two differ, then the IDs and the notes.
    bool Validate(QString &error) const;
    // What a change may touch: the notes.
    bool ValidateValues(QString &error) const;
};

struct CDBTable_AssemblySubstitutes : CDBOwnedTableOf<CDBRecord_AssemblySubstitute>
{ };

// The substitutes of templates. The deletes answer Done also when nothing matched. Nothing
// here opens a transaction.
class CDBAccess_AssemblySubstitutes : public CDBOwnedAccess<CDBTable_AssemblySubstitutes>
{
public:
    static CDatabaseTableTemplate TableTemplate();

    // The counts give -1 with the error text.
    static int CountWhere(IDatabaseConnection &db, const QString &condition, const QVariantList &values,
                          QString &error);
    static int CountForTemplate(IDatabaseConnection &db, const QString &templateId, QString &error);
    // Rows that name the part on either side.
    static int CountForPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement: counts gets each of partIds.
    static bool CountForParts(IDatabaseConnection &db, const QStringList &partIds, QHash<QString, int> &counts,
                              QString &error);

    // Done when the template allows that substitute for that part.
    static int GetByParts(IDatabaseConnection &db, const QString &templateId, const QString &partId,
                          const QString &substituteId, Record &out, QString &error);
    // The template's rows by the replaced part's name, then the substitute's. An owner word
    // other than "assemblyTemplates" lists nothing, as with every owned type.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<Record> &out, QString &error);
    // The parts that may stand in for the part in the template, by name.
    static int ListForTemplatePart(IDatabaseConnection &db, const QString &templateId, const QString &partId,
                                   QStringList &out, QString &error);
    // Every row that names the part on either side.
    static int DeleteForPart(IDatabaseConnection &db, const QString &partId, QString &error);
    // The same for many parts in one statement.
    static bool DeleteForParts(IDatabaseConnection &db, const QStringList &partIds, QString &error);
    // The substitutes of one part line.
    static int DeleteForTemplatePart(IDatabaseConnection &db, const QString &templateId, const QString &partId,
                                     QString &error);
};
