// Fatal-error reporting shared by the sparse matrix library and the kernels.
#include "spblas/vantra_fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/vantra_i18n.h"
#include "host/host_api.h"

namespace vantra {

namespace {
TerminateHook g_hook = nullptr;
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
  // Text beyond 1023 characters is cut off; the terminating zero is still written.
  std::vsnprintf(buf, sizeof buf, vantra_gettext(fmt), ap);
  va_end(ap);
  // The finished text is passed as the argument of "%s", so a percent sign that came in with it is
  // not expanded a second time.
  host::Scierror(204, "%s", buf);
  terminate(1);
}

void throw_on_terminate(int status) { throw FatalExit{status}; }

}  // namespace vantra
