/*
 * Turns int result codes into outcomes: each conversion hands its own table to one shared search,
 * so a 2 becomes Exists for plain data access but Refused for a checked write.
 */
#include "server/db/results.h"

Outcome outcomeOf(int result, std::initializer_list<CodeOutcome> named)
{
    for (const CodeOutcome &entry : named) {
        if (entry.Code == result)
            return entry.Result;
    }
    // Both Error codes (3) end here, since neither table lists them.
    return Outcome::Failed;
}

Outcome dbOutcome(int result)
{
    return outcomeOf(result, {
                                 {DBResult::Done, Outcome::Done},
                                 {DBResult::NotFound, Outcome::NotFound},
                                 {DBResult::Exists, Outcome::Exists},
                             });
}

Outcome checkedWriteOutcome(int result)
{
    return outcomeOf(result, {
                                 {CheckedWrite::Done, Outcome::Done},
                                 {CheckedWrite::NotFound, Outcome::NotFound},
                                 {CheckedWrite::Refused, Outcome::Refused},
                             });
}
