#pragma once

#include "server/api/httpresponse.h"

#include <QJsonObject>
#include <QString>

class RouteContext;

// The routes that make new records from existing ones, registered by
// ApiServer::registerCloneRoutes in this order, each answering 201 with what it made:
//   POST /api/parts/<id>/clone               the part's copy (read, add parts)
//   POST /api/assembly-templates/<id>/clone  the template's copy (read, add assemblyTemplates)
//   POST /api/assemblies/<id>/clone          the assembly's copy, in no job (read, add assemblies)
//   POST /api/jobs/<id>/clone                the job's copy with "assemblies", how many were
//                                            copied into it (read, add jobs; add assemblies)
//   POST /api/job-templates/<id>/make-job    {"job", "assemblies": their names, "message"}
//                                            (read jobTemplates, assemblyTemplates; add jobs,
//                                            assemblies); body {"name"} or none
// The clone routes read no body. Make-job reads its body only once the caller and the
// rights have passed; a blank body is an empty object.
class CloneRoutes
{
public:
    static HttpResponse postPartClone(const RouteContext &context);
    static HttpResponse postAssemblyTemplateClone(const RouteContext &context);
    static HttpResponse postAssemblyClone(const RouteContext &context);
    static HttpResponse postJobClone(const RouteContext &context);
    static HttpResponse postJobTemplateMakeJob(const RouteContext &context, const QJsonObject &body);

    // The answer of a clone that did not come about: 404, 409 with the engine's sentence, or
    // 500 with the error logged. kind names the record ("assembly template").
    static HttpResponse cloneRecord(const QString &kind, const QString &id, const QString &error, int result);
};
