#include "server/db/results.h"

Outcome dbOutcome(int result)
{
    switch (result) {
    case DBResult::Done:
        return Outcome::Done;
    case DBResult::NotFound:
        return Outcome::NotFound;
    case DBResult::Exists:
        return Outcome::Exists;
    default:
        return Outcome::Failed;
    }
}

Outcome checkedWriteOutcome(int result)
{
    switch (result) {
    case CheckedWrite::Done:
        return Outcome::Done;
    case CheckedWrite::NotFound:
        return Outcome::NotFound;
    case CheckedWrite::Refused:
        return Outcome::Refused;
    default:
        return Outcome::Failed;
    }
}
