#pragma once

#include "server/api/apiserver.h"

// The routes that make new records from existing ones, in this order, each answering
// 201 with what it made:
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
// Registered by ApiServer::registerCloneRoutes (server/production/cloneroutes.cpp).
