#pragma once

// The exit codes of the process, which scripts and the service manager read.
namespace ExitCode {
enum Code : int {
    Success = 0,
    Failure = 1,
    Refused = 2,       // the command line or the settings file
    AlreadyRunning = 3 // the platform's event handler could not be installed: that name runs
};
} // namespace ExitCode
