#pragma once

#include <QJsonObject>
#include <QString>

// What a plan-assembly body asks for: each key a text (a missing one or one of another kind
// reads as empty), the quantity a JSON number as well; all trimmed.
struct CPlanAssemblyBody
{
    QString Name;
    QString Quantity;
    QString MachineModel;
};

// Reads the body; false with the 400 sentence when it cannot be taken.
bool ReadPlanAssemblyBody(const QJsonObject &json, CPlanAssemblyBody &body, QString &error);

// What an apply-times body asks for: the model as text (a missing one or one of another kind
// reads as empty).
struct CApplyTimesBody
{
    QString MachineModel;
};

bool ReadApplyTimesBody(const QJsonObject &json, CApplyTimesBody &body, QString &error);
