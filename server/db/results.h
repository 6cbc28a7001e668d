#pragma once

#include <initializer_list>

// What came of one call into the data layer or a service, by name. The callees answer int
// codes whose meaning differs from one to the next (a 2 is "already there" for an insert and
// "not available" for the backup schedule), so each set of codes is an enum with one
// conversion to an outcome beside it, and a route answers the outcome with answerOutcome.
enum class Outcome {
    Done,        // done, or found
    NotFound,    // no such record
    Exists,      // already there
    Refused,     // the callee will not do it (bad input, a rule, busy)
    Unavailable, // what the callee needs is not there now
    Failed       // an error; its text is for the log, not for the caller
};

// One named code of a code set and the outcome it stands for.
struct CodeOutcome
{
    int Code;
    Outcome Result;
};

// The outcome that a code set's conversion names for result; any code it does not name is a
// failure.
Outcome outcomeOf(int result, std::initializer_list<CodeOutcome> named);

// The result codes every data-access operation answers, by name. The numbers are part of
// the operations' contract (callers and tests see them), so they never change.
namespace DBResult {
enum Code : int {
    Done = 0,     // done, or found
    NotFound = 1, // no such row
    Exists = 2,   // already there
    Error = 3     // database error; the text is in the error argument
};
} // namespace DBResult

// The data layer's codes; any other code is a failure.
Outcome dbOutcome(int result);

// The codes of a write that checks its rules before it writes and may refuse: where
// DBResult's 2 is "already there", this 2 is a refusal with a sentence for people in the
// error. The other codes are DBResult's.
namespace CheckedWrite {
enum Code : int {
    Done = DBResult::Done,
    NotFound = DBResult::NotFound,
    Refused = 2, // a sentence for people in the error
    Error = DBResult::Error
};
} // namespace CheckedWrite

// Refused is a refusal; any code other than the named ones is a failure.
Outcome checkedWriteOutcome(int result);
