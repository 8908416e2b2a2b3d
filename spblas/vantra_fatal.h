// The single way out of the libraries on an impossible request: the message
// goes to the host's error channel with code 204, then the process ends with
// status 1. Tests, fuzzers and the Scilab adapter may install a termination
// hook that leaves by an exception instead of ending the process.
#ifndef VANTRA_SPBLAS_FATAL_H
#define VANTRA_SPBLAS_FATAL_H

namespace vantra {

// Called with the exit status instead of std::exit; must not return (it
// throws). If it returns, the process ends anyway.
using TerminateHook = void (*)(int status);

// Installs a hook (nullptr restores std::exit); returns the previous one.
TerminateHook set_terminate_hook(TerminateHook hook);

// Ends the process with `status` through the hook, if any.
[[noreturn]] void terminate(int status);

// Translates fmt, reports it with code 204 through the host's Scierror and
// terminates with status 1.
[[noreturn]] void fatal(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Exception thrown by the hook that tests and the adapter install.
struct FatalExit {
  int status;
};

// A ready-made hook that throws FatalExit{status}.
void throw_on_terminate(int status);

}  // namespace vantra

#endif
