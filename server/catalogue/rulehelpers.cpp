/*
 * Builds the answers of catalogue rules and the names their messages use. A failure is split in
 * two: the detail goes to the log, the plain sentence into the answer.
 */
#include "server/catalogue/rulehelpers.h"

#include "server/catalogue/part.h"
#include "server/catalogue/productvariant.h"
#include "server/db/recordlabel.h"
#include "server/db/results.h"

Q_LOGGING_CATEGORY(lcCatalogueRules, "vellart.catalogue.rules")

namespace CatalogueRule {

CRuleResponse Refuse(int status, const QString &message)
{
    return CRuleAnswer::Error(status, message);
}

CRuleResponse FailAfterWarning(const QString &warning, const QString &message)
{
    // Without noquote Qt would put the text in quotes and escape the characters inside it.
    qCWarning(lcCatalogueRules).noquote() << warning;
    return CRuleAnswer::Error(500, message);
}

CRuleResponse Deleted(const QString &id)
{
    return CRuleAnswer::Success(200, QJsonObject{{QStringLiteral("deleted"), id}});
}

} // namespace CatalogueRule

QString partDisplayName(IDatabaseConnection &db, const QString &partId)
{
    CDBRecord_Part part;
    QString error;
    // The error text is dropped unlogged, so the result cannot tell a missing part from a failed
    // read.
    if (CDBAccess_Parts::Get(db, partId, part, error) != DBResult::Done)
        return partId;
    return NameOrId(part.Name, partId);
}

QString productPathText(IDatabaseConnection &db, const QStringList &path)
{
    QStringList names;
    for (const QString &id : path)
        names.append(ProductNameOf(db, id));
    return names.join(QStringLiteral(" > "));
}
