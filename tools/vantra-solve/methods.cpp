// Table of the eight commands and their optional arguments.
#include "tools/vantra-solve/methods.h"

#include <algorithm>

namespace vantra_solve {

// Keeps one fixed table of the commands and answers questions about it: by name, by argument, or
// as text for an Arg. The table is built on the first call to methods() and lives until the
// program ends, so pointers handed out by find_method stay valid.
const std::vector<Method>& methods() {
  using A = Arg;
  // The order inside args matters: for grevgmresba droptol is input 3, deptol 4, restart 5, maxit
  // 6 and tol 7.
  static const std::vector<Method> table = {
      {"gmresba", 1, {A::Restart, A::Maxit, A::Tol}, false},
      {"gmresab", 2, {A::Restart, A::Maxit, A::Tol}, false},
      {"rifgmresba", 3, {A::Droptol, A::Restart, A::Maxit, A::Tol}, false},
      {"rifgmresab", 4, {A::Droptol, A::Restart, A::Maxit, A::Tol}, false},
      {"grevgmresba", 5, {A::Droptol, A::Deptol, A::Restart, A::Maxit, A::Tol}, false},
      {"grevgmresab", 6, {A::Droptol, A::Deptol, A::Restart, A::Maxit, A::Tol}, false},
      {"nrsorgmresba", 7, {A::Omega, A::Nin, A::Maxit, A::Tol}, true},
      {"auto", 8, {A::Tol, A::Maxit}, false, true},
  };
  return table;
}

// Exact, case-sensitive match; "all" is no row, so callers test for it first.
const Method* find_method(const std::string& name) {
  for (const Method& m : methods())
    if (name == m.name) return &m;
  return nullptr;
}

const char* option_name(Arg a) {
  switch (a) {
    case Arg::Restart:
      return "--restart";
    case Arg::Maxit:
      return "--maxit";
    case Arg::Tol:
      return "--tol";
    case Arg::Droptol:
      return "--droptol";
    case Arg::Deptol:
      return "--deptol";
    case Arg::Omega:
      return "--omega";
    case Arg::Nin:
      return "--nin";
  }
  // A new Arg needs a case above, or its option cannot be matched.
  return "";
}

std::string command_name(const Method& m) {
  return m.option_struct ? std::string("vantra_lsq") : std::string("vantra_") + m.name;
}

const char* field_name(Arg a) {
  switch (a) {
    case Arg::Maxit: return "maxit";
    case Arg::Tol: return "tol";
    default: break;
  }
  return "";
}

bool takes(const Method& m, Arg a) {
  return std::find(m.args.begin(), m.args.end(), a) != m.args.end();
}

}  // namespace vantra_solve
