#pragma once

#include "server/db/sqlhelpers.h" // utcNowText, for the add routes

#include <QString>

class IDatabaseConnection;
struct CDBRecord_CustomerOrder;
struct CDBRecord_Part;
struct CDBRecord_PurchaseOrder;
struct CDBRecord_WasteType;

// The shared and per-type rules that the add and update routes run around a write.
// A check answers an empty text when the write may go ahead, else the sentence to refuse
// with; nothing here opens a transaction.

// Whether the record of the collection (JSON key) exists. An empty ID passes without a read.
// dbFailed is set only when the look-up failed in the database (answer 500, else 400).
QString checkReference(IDatabaseConnection &db, const QString &collection, const QString &id, bool &dbFailed);

// Gives a part of the collection "parts" the attribute names that the other parts of the
// category carry, with empty values. Does nothing for another collection or without a
// category; failures only reach the log.
void copyCategoryAttributes(IDatabaseConnection &db, const QString &collectionKey, const QString &partId,
                            const QString &categoryId);

// Gives a machine the attribute names of its machine group that it lacks, with empty values.
// Does nothing without a group; failures only reach the log.
void copyMachineGroupAttributes(IDatabaseConnection &db, const QString &machineId, const QString &groupId);

// A part's supplier must exist. status is set with every refusal: 400 missing, 500 database.
QString checkPartWrite(IDatabaseConnection &db, const CDBRecord_Part &part, bool adding, int &status);
// Puts the part's supplier on its list of suppliers; never refuses.
QString afterPartWrite(IDatabaseConnection &db, const CDBRecord_Part &part, bool adding, int &status);

// An order's customer must exist (an empty ID is looked up too: the order's own check has
// refused it before). status is set with every refusal: 400 missing, 500 database.
QString checkCustomerOrderWrite(IDatabaseConnection &db, const CDBRecord_CustomerOrder &order, bool adding,
                                int &status);

// An order's supplier must exist (an empty ID is looked up too: the order's own check has
// refused it before). status is set with every refusal: 400 missing, 500 database.
QString checkPurchaseOrderWrite(IDatabaseConnection &db, const CDBRecord_PurchaseOrder &order, bool adding,
                                int &status);

// A waste type must not share its name and a machine model with another (nor both name no
// model), and an app that knows one model only must not flatten a type of several. status
// is set with every refusal: 409 refused, 500 database.
QString checkWasteTypeWrite(IDatabaseConnection &db, const CDBRecord_WasteType &type, bool adding, int &status);
