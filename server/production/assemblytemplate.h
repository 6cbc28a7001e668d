#pragma once

#include "server/db/fieldtable.h"
#include "server/db/recordaccess.h"
#include "server/production/assemblyoutput.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct CDBCostSummary;

// One row of VL_AssemblyTemplates: what one build makes (its main part and its output lines)
// and whether built goods go into product stock, as which product and variant.
struct CDBRecord_AssemblyTemplate : CDBNamedRecord<CDBRecord_AssemblyTemplate>
{
    QString PartID;    // the main part; fixed when the template is made
    QString ProductID; // empty when built goods go into part stock
    // Not stored: a stored template has it exactly when ProductID is not empty.
    bool IntoProductStock = false;
    QString VariantID;
    QString Variant; // trimmed, at most 1000 characters

    static CDBFieldTable<CDBRecord_AssemblyTemplate> BindFields();

    // Fills out only when every key was read. The variant is trimmed and cut to 1000
    // characters; the flag follows the product unless "intoProductStock" says otherwise, and
    // without it the product is dropped.
    static bool FromJson(const QJsonObject &json, CDBRecord_AssemblyTemplate &out, QString &error);
    // The keys FromJson reads, with their JSON types.
    static QList<QPair<QString, QString>> JsonKeys();
    // "intoProductStock" is true exactly when there is a product.
    QJsonObject ToJson() const;
    static CDBRecord_AssemblyTemplate ReadRow(const CDBQueryResult &result, int row);
};

struct CDBTable_AssemblyTemplates : CDBTableOf<CDBRecord_AssemblyTemplate>
{ };

// What CheckNoCycle answers.
namespace TemplateCycle {
enum Code : int {
    None = 0,  // no loop
    Loop = 1,  // the path holds it
    Error = 2, // a statement failed; the text is in the error
};
} // namespace TemplateCycle

// Templates with their output lines. An update writes the name, the description, the product
// and the variant: the main part never changes.
class CDBAccess_AssemblyTemplates : public CDBRecordAccess<CDBTable_AssemblyTemplates>
{
public:
    // The row and the line of its main part, together or not at all; inside a caller's
    // transaction it joins that one.
    static int Insert(IDatabaseConnection &db, const Record &record, QString &error);
    // The row and every output line of it, together or not at all. Its part lines are the
    // caller's to delete.
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);

    // Whether a template that makes madePart may take candidate as an input: Loop when
    // candidate is made, through any chain of templates, from madePart. The path then reads
    // madePart, candidate, ..., madePart (each made from the next), a shortest such chain.
    // Substitutes do not count.
    static int CheckNoCycle(IDatabaseConnection &db, const QString &madePart, const QString &candidate,
                            QStringList &path, QString &error);

    // What one build makes: the output lines, main part first; a template without lines makes
    // one piece of its main part; a missing template makes nothing.
    static bool GetMadeParts(IDatabaseConnection &db, const QString &templateId, QList<CDBMadePart> &out,
                             QString &error);
    // Gives the template the output line of the part (one per build) unless it has one.
    static bool AddMainOutput(IDatabaseConnection &db, const QString &templateId, const QString &partId,
                              const QString &dateAdded, QString &error);
    // One build of the template: its part lines, what is free of each part and what each
    // costs at the average of its costed lots. False with the database's text.
    static bool GetCostSummary(IDatabaseConnection &db, const QString &templateId, CDBCostSummary &out, QString &error);
    // The templates (ID, name) that make the part as main part or by an output line.
    static bool ListMakingPart(IDatabaseConnection &db, const QString &partId, QList<QPair<QString, QString>> &out,
                               QString &error);
};
