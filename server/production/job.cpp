/*
 * Binds a job's name and notes to the table VL_Jobs.
 */
#include "server/production/job.h"

CDBFieldTable<CDBRecord_Job> CDBRecord_Job::BindFields()
{
    return KeyedFieldTable<R>(QStringLiteral("VL_Jobs"), {&R::Name, &R::Notes});
}
