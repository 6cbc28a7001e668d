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

// The planning routes of an assembly template, in this order:
//   POST /api/assembly-templates/<id>/reload-machine-attributes  the parts' machine
//        requirements that the template lacks added to it: {"added", "notes", "notAsked",
//        "message"} (change assemblyTemplates)
//   GET  /api/assembly-templates/<id>/machine-options  ?quantity= (1 to 9999, 1 when left
//        out): the cost of that many builds on each machine model (view assemblyTemplates)
//   POST /api/assembly-templates/<id>/plan-assembly  {"name", "quantity" (text or number),
//        "machineModel"}: a planned assembly with its needs and required attributes, and the
//        cheapest fitting machine of the model put down at the template's times; 201 with the
//        assembly, "machineId", "machineName" and "message" (add assemblies, then view
//        assemblyTemplates)
//   POST /api/assembly-templates/<id>/apply-times  {"machineModel"}: the times the builds
//        suggest for the model written into the template: {"message", "suggestion"} (change
//        assemblyTemplates)
//   GET  /api/assembly-templates/<id>/builds  what the template's builds took against the
//        plan: {"builds", "pieces", "perPiece", "plannedPerPiece", "suggestions", "waste",
//        "wasteSummary", "summary"} (view assemblyTemplates)
// The caller and its rights are settled before a body is read: nobody has the server parse
// what they send before that.
// Registered by ApiServer::registerPlanRoutes (server/machines/planroutes.cpp).
