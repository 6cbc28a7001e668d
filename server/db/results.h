#pragma once

// The result codes every data-access operation answers, by name. The numbers are part of
// the operations' contract (callers and tests see them), so they never change.
namespace DBResult {
constexpr int Done = 0;     // done, or found
constexpr int NotFound = 1; // no such row
constexpr int Exists = 2;   // already there
constexpr int Error = 3;    // database error; the text is in the error argument
} // namespace DBResult
