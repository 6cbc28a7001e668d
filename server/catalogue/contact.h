#pragma once

#include "server/catalogue/recordaccess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One row of VL_Contacts: a person at a manufacturer, a customer or a supplier, named by
// OwnerTable (the owner collection's JSON key) and OwnerID.
struct CDBRecord_Contact
{
    QString ID;
    QString OwnerTable;
    QString OwnerID;
    QString Name;
    QString Title;
    QString Role;
    QString Email;
    QString Phone;
    QString Mobile;
    QString Notes;
    QString DateAdded;

    // "manufacturers", "customers", "suppliers"; compared exactly.
    static const QStringList &OwnerTables();

    // Fills out only when every key was read; nothing is trimmed.
    static bool FromJson(const QJsonObject &json, CDBRecord_Contact &out, QString &error);
    QJsonObject ToJson() const;
    // The check of a new contact: ID, owner, then ValidateValues.
    bool Validate(QString &error) const;
    // The check of the values a change may touch.
    bool ValidateValues(QString &error) const;
    static CDBRecord_Contact ReadRow(const CDBQueryResult &result, int row);
};

// The contacts of the owners. Every operation takes the connection first and the error
// text last and answers 0 done or found, 1 not found, 2 already there, 3 database error.
class CDBAccess_Contacts
{
public:
    static int Get(IDatabaseConnection &db, const QString &id, CDBRecord_Contact &out, QString &error);
    // By name without regard to case, then the exact name, then ID. The owner table is the
    // caller's to check.
    static int ListByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                           QList<CDBRecord_Contact> &out, QString &error);
    static int Insert(IDatabaseConnection &db, const CDBRecord_Contact &contact, QString &error);
    // Never writes the owner or the date added: a contact stays with its owner.
    static int Update(IDatabaseConnection &db, const CDBRecord_Contact &contact, QString &error);
    static int Delete(IDatabaseConnection &db, const QString &id, QString &error);
    // 0 also when the owner had none; opens no transaction of its own.
    static int DeleteByOwner(IDatabaseConnection &db, const QString &ownerTable, const QString &ownerId,
                             QString &error);
};
