// The eight commands as the tool calls them: table row, host name and the
// optional arguments in the command's own order (or, for the automatic
// command, as fields of its option structure).
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_METHODS_H
#define VANTRA_TOOLS_VANTRA_SOLVE_METHODS_H

#include <string>
#include <vector>

namespace vantra_solve {

// Optional arguments, one command-line option each.
enum class Arg { Restart, Maxit, Tol, Droptol, Deptol, Omega, Nin };
constexpr int kArgCount = 7;

struct Method {
  const char* name;       // command name without the vantra_ prefix
  int row;                // command table row (1..8)
  std::vector<Arg> args;  // optional arguments at input positions 3, 4, ...
  bool residual_history;  // result 3 is the residual history (maxit x 1)
  bool option_struct = false;  // the arguments are fields of one structure at input 3
};

// The host name of the command: vantra_<name>, vantra_lsq for auto.
std::string command_name(const Method& m);

// The field name of an argument in the automatic command's structure.
const char* field_name(Arg a);

// All eight, in table order.
const std::vector<Method>& methods();
// nullptr when `name` is no method.
const Method* find_method(const std::string& name);
// "--restart", ...
const char* option_name(Arg a);
bool takes(const Method& m, Arg a);

}  // namespace vantra_solve

#endif
