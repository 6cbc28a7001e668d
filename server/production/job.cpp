#include "server/production/job.h"

const CDBFieldTable<CDBRecord_Job> &CDBRecord_Job::Fields()
{
    using R = CDBRecord_Job;
    static const CDBFieldTable<R> table(DescribedTable(QStringLiteral("VL_Jobs")), {
                                                                                       Bind("ID", &R::ID),
                                                                                       Bind("Name", &R::Name),
                                                                                       Bind("Notes", &R::Notes),
                                                                                       Bind("DateAdded", &R::DateAdded),
                                                                                   });
    return table;
}
