// The single way out of the libraries on an impossible request: the message
// goes to the installed error sink with code 204, then the process ends with
// status 1. Without a sink installed the message is written to standard
// error; the gateway installs the host's error channel for the duration of a
// command. Tests, fuzzers and the Scilab adapter may install a termination
// hook that leaves by an exception instead of ending the process.
#ifndef VANTRA_COMMON_FATAL_H
#define VANTRA_COMMON_FATAL_H

namespace vantra {

// Receives every error message of the libraries (already translated and
// formatted) with its host error code.
using ErrorSink = void (*)(int code, const char* message);

// Installs a sink (nullptr restores standard error); returns the previous one.
ErrorSink set_error_sink(ErrorSink sink);

// Hands the message to the sink; the process goes on.
void report_error(int code, const char* message);

// Called with the exit status instead of std::exit; must not return (it
// throws). If it returns, the process ends anyway.
using TerminateHook = void (*)(int status);

// Installs a hook (nullptr restores std::exit); returns the previous one.
TerminateHook set_terminate_hook(TerminateHook hook);

// Ends the process with `status` through the hook, if any.
[[noreturn]] void terminate(int status);

// Translates fmt, reports it with code 204 through the sink and terminates
// with status 1.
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

// Installs a sink for the lifetime of the object and restores the previous
// one afterwards.
class ScopedErrorSink {
 public:
  explicit ScopedErrorSink(ErrorSink sink) : previous_(set_error_sink(sink)) {}
  ~ScopedErrorSink() { set_error_sink(previous_); }
  ScopedErrorSink(const ScopedErrorSink&) = delete;
  ScopedErrorSink& operator=(const ScopedErrorSink&) = delete;

 private:
  ErrorSink previous_;
};

}  // namespace vantra

#endif
