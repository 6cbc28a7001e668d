#include "server/production/job.h"

const CDBFieldTable<CDBRecord_Job> &CDBRecord_Job::Fields()
{
    using R = CDBRecord_Job;
    static const CDBFieldTable<R> table = KeyedFieldTable<R>(QStringLiteral("VL_Jobs"), {
                                                                                            Bind("Name", &R::Name),
                                                                                            Bind("Notes", &R::Notes),
                                                                                        });
    return table;
}
