#pragma once

class ApiServer;

// Adding records in numbers, registered by ApiServer::registerAssemblyRoutes:
//   GET  /api/jobs/<id>/candidates?filter=       the assemblies that may join the job, whose
//                                                name or ID passes the filter terms: {"jobId",
//                                                "filter", "candidates", "total", "fitting"}
//                                                (view jobs and assemblies)
//   POST /api/jobs/<id>/add-assemblies           {"assemblies": [IDs]} puts them into the job,
//                                                all or none: {"jobId", "added", "message"}
//                                                (change assemblies, view jobs)
//   POST /api/assembly-templates/<id>/add-parts  {"parts": [IDs]} gives the template a line of
//                                                each, all or none: {"templateId", "added",
//                                                "existed", "message"} (change
//                                                assemblyTemplates, view parts)
void registerAdditionRoutes(ApiServer &api);
