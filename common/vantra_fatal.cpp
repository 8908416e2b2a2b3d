// Error reporting and the fatal exit shared by every library: one sink for the
// messages, one hook for the exit.
#include "common/vantra_fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/vantra_i18n.h"

namespace vantra {

namespace {

void to_standard_error(int, const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
}

ErrorSink g_sink = nullptr;
TerminateHook g_hook = nullptr;

}  // namespace

ErrorSink set_error_sink(ErrorSink sink) {
  ErrorSink old = g_sink;
  g_sink = sink;
  return old;
}

void report_error(int code, const char* message) {
  (g_sink != nullptr ? g_sink : to_standard_error)(code, message);
}

TerminateHook set_terminate_hook(TerminateHook hook) {
  TerminateHook old = g_hook;
  g_hook = hook;
  return old;
}

void terminate(int status) {
  if (g_hook != nullptr) g_hook(status);
  std::exit(status);
}

void fatal(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, vantra_gettext(fmt), ap);
  va_end(ap);
  report_error(204, buf);
  terminate(1);
}

void throw_on_terminate(int status) { throw FatalExit{status}; }

}  // namespace vantra
