#pragma once

#include "server/api/apiserver.h"

// The routes of a job as a whole, in this order. They sit with the machines because the job
// view shows where its assemblies stand on the machine schedule.
//   GET /api/jobs/<id>/assemblies   the job view: the job with its state word, counts,
//                                   assemblies (each with its place on the machine schedule),
//                                   their needs merged by part, costs and its own schedule
//                                   entry (view jobs and assemblies)
//   POST /api/jobs/<id>/reserve     every assembly of the job reserved, released or built,
//   POST /api/jobs/<id>/release     or none (change assemblies and partInventory); each
//   POST /api/jobs/<id>/build       answers the job view. Reserve and release read no body;
//                                   a build takes {"location1" .. "location4"} for the lots
//                                   it makes
// Registered by ApiServer::registerJobRoutes (server/machines/jobroutes.cpp).
