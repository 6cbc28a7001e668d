#pragma once

#include "server/db/ruleanswer.h"

#include "server/db/recordlabel.h"
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class IDatabaseConnection;

// The log of the rules that the owned-record routes call for catalogue rows.
Q_DECLARE_LOGGING_CATEGORY(lcCatalogueRules)

// The steps every catalogue rule answers with.
namespace CatalogueRule {

// The refusal, sent as the error JSON.
CRuleResponse Refuse(int status, const QString &message);
// A read or write that failed: the warning names what was being done and the IDs and ends
// with the database's text; the caller hears only the sentence, with 500.
CRuleResponse FailAfterWarning(const QString &warning, const QString &message);
// The answer of a hook that deleted one row.
CRuleResponse Deleted(const QString &id);

} // namespace CatalogueRule

// How messages name a part: its name, or the ID when the part is missing, cannot be read or
// has no name.
QString partDisplayName(IDatabaseConnection &db, const QString &partId);

// The " > " text of a path of product IDs, each named as in messages.
QString productPathText(IDatabaseConnection &db, const QStringList &path);
