// The seven commands as the tool calls them: table row, host name and the
// optional arguments in the command's own order.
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
  int row;                // command table row (1..7)
  std::vector<Arg> args;  // optional arguments at input positions 3, 4, ...
  bool residual_history;  // result 3 is the residual history (maxit x 1)
};

// All seven, in table order.
const std::vector<Method>& methods();
// nullptr when `name` is no method.
const Method* find_method(const std::string& name);
// "--restart", ...
const char* option_name(Arg a);
bool takes(const Method& m, Arg a);

}  // namespace vantra_solve

#endif
