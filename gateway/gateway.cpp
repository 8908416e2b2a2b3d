// The dispatch entry the host calls for every command, and the command table
// that maps the host's command number to a command function and its name.
#include "common/vantra_fatal.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

// Commands are referred to weakly: a command that is not linked into the
// library leaves its table row empty, which the entry treats as "return 0".
__attribute__((weak)) int sci_gmresba(char* fname);
__attribute__((weak)) int sci_gmresab(char* fname);
__attribute__((weak)) int sci_rifgmresba(char* fname);
__attribute__((weak)) int sci_rifgmresab(char* fname);
__attribute__((weak)) int sci_grevgmresba(char* fname);
__attribute__((weak)) int sci_grevgmresab(char* fname);
__attribute__((weak)) int sci_nrsorgmresba(char* fname);
__attribute__((weak)) int sci_lsq(char* fname);

namespace {

struct CommandRow {
  int (*dispatcher)(char*, host::CommandFunction);
  host::CommandFunction command;
  const char* name;
};

// Row k (1-based) is command number k; the host registers the names in this order.
const CommandRow* table() {
  static const CommandRow rows[kVantraCommandCount] = {
      {sci_gmresba ? host::sci_gateway : nullptr, sci_gmresba, "vantra_gmresba"},
      {sci_gmresab ? host::sci_gateway : nullptr, sci_gmresab, "vantra_gmresab"},
      {sci_rifgmresba ? host::sci_gateway : nullptr, sci_rifgmresba, "vantra_rifgmresba"},
      {sci_rifgmresab ? host::sci_gateway : nullptr, sci_rifgmresab, "vantra_rifgmresab"},
      {sci_grevgmresba ? host::sci_gateway : nullptr, sci_grevgmresba, "vantra_grevgmresba"},
      {sci_grevgmresab ? host::sci_gateway : nullptr, sci_grevgmresab, "vantra_grevgmresab"},
      {sci_nrsorgmresba ? host::sci_gateway : nullptr, sci_nrsorgmresba, "vantra_nrsorgmresba"},
      {sci_lsq ? host::sci_gateway : nullptr, sci_lsq, "vantra_lsq"},
  };
  return rows;
}

// The libraries' error messages go to the host's error channel while a
// command runs.
void to_host_error_channel(int code, const char* message) { host::Scierror(code, "%s", message); }

}  // namespace

const char* vantra_commandName(int row) {
  if (row < 1 || row > kVantraCommandCount) return nullptr;
  return table()[row - 1].name;
}

extern "C" int vantragate_(void) {
  if (host::com_.rhs < 0) host::com_.rhs = 0;
  int row = host::com_.fin;
  // The host passes only the numbers of the names it registered; anything
  // else is treated like an empty row.
  if (row < 1 || row > kVantraCommandCount) return 0;
  const CommandRow& entry = table()[row - 1];
  if (entry.dispatcher == nullptr) return 0;
  if (host::pvApiCtx == nullptr) {
    host::pvApiCtx = host::MyHeapAlloc(sizeof(host::StrCtx), __FILE__, __LINE__);
    if (host::pvApiCtx == nullptr) {
      host::Scierror(112, "%s: No more memory.\n", entry.name);
      return 0;
    }
  }
  static_cast<host::StrCtx*>(host::pvApiCtx)->pstName = const_cast<char*>(entry.name);
  vantra::ScopedErrorSink sink(to_host_error_channel);
  entry.dispatcher(const_cast<char*>(entry.name), entry.command);
  return 0;
}
