// Parsing and checking of the command line, and the help text.
#include "tools/vantra-solve/options.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/memory_budget.h"
#include "common/vantra_version.h"
#include "tools/generate/generated_problem.h"
#include "tools/vantra-solve/default_problem.h"

namespace vantra_solve {
namespace {

// Turns the argument vector into an Options value and holds the help and version texts.
// parse_options makes one pass that sets flags, checks each value and collects file names; only
// then does it place the files and test the numeric options against the chosen methods, so the
// order on the command line does not matter for those rules. Numeric solver options are found
// through the method table, the others are named one by one. Each check returns false with a
// message in `error`, and the first failure ends the parse.
bool parse_number(const std::string& text, ArgValue& v) {
  // "[]" is kept apart from a missing option: given is set, so it still has to be an argument of
  // the method, and empty marks that there is no number.
  if (text == "[]") {
    v.given = true;
    v.empty = true;
    return true;
  }
  if (text.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "10x" fails. Whatever strtod accepts passes, including inf
  // and negative numbers; ranges are left to the command.
  if (end != text.c_str() + text.size()) return false;
  v.given = true;
  v.empty = false;
  v.value = d;
  return true;
}

// Tries the integers 0 to kArgCount - 1 as Arg values, so the enumerators must stay consecutive
// from 0 and kArgCount must grow with them. The result also indexes Options::args.
int arg_by_option(const std::string& opt) {
  for (int k = 0; k < kArgCount; ++k)
    if (opt == option_name(static_cast<Arg>(k))) return k;
  return -1;
}

}  // namespace

bool parse_options(const std::vector<std::string>& argv, Options& out, std::string& error) {
  // Starts from the defaults, so nothing is carried over from an earlier parse.
  out = Options();
  std::vector<std::string> positional;
  bool only_positional = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::string a = argv[i];
    // A lone "-" means standard input and counts as a file; after "--" so does everything, which
    // allows names that begin with a dash.
    if (only_positional || a.size() < 2 || a[0] != '-' || a == "-") {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      only_positional = true;
      continue;
    }
    // The scan goes on after --help, so a bad option later in the line is still an error.
    if (a == "--help" || a == "-h") {
      out.help = true;
      continue;
    }
    if (a == "--history") {
      out.history = true;
      continue;
    }
    if (a == "--version") {
      out.version = true;
      continue;
    }
    if (a == "--json") {
      out.json = true;
      continue;
    }
    if (a == "--progress") {
      out.progress = true;
      continue;
    }
    // Options with a value: "--opt value" or "--opt=value".
    std::string value;
    bool have_value = false;
    // Splits at the first '=' only: "--x=a=b.mtx" gives the value "a=b.mtx". The flags above were
    // compared whole, so "--json=1" gets this far and is refused as unknown.
    const std::size_t eq = a.find('=');
    if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      have_value = true;
    }
    const int k = arg_by_option(a);
    // A new option with a value needs its name here and its own branch below. With only the name
    // it would fall through to the last branch, where k = -1 is no valid index into out.args.
    if (a != "--method" && a != "--x" && a != "--x0" && a != "--time-limit" && a != "--maxfill" &&
        a != "--memory-limit" && a != "--threads" && a != "--generate" && k < 0) {
      error = "unknown option '" + argv[i] + "' (see --help)";
      return false;
    }
    if (!have_value) {
      if (i + 1 >= argv.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      // The next argument is taken as it is, even with a leading dash, so "--tol -1" reaches the
      // number check. "--x --json" likewise names a file "--json".
      value = argv[++i];
    }
    if (a == "--method") {
      if (value != "all" && find_method(value) == nullptr) {
        std::string names;
        // The list comes from the table, so a new row appears in the message by itself.
        for (const Method& m : methods()) names += std::string(names.empty() ? "" : ", ") + m.name;
        error = "unknown method '" + value + "' (one of " + names + ", all)";
        return false;
      }
      out.method = value;
    } else if (a == "--x") {
      if (!parse_file_value(a, value, out.x_file, error)) return false;
    } else if (a == "--x0") {
      if (!parse_file_value(a, value, out.x0_file, error)) return false;
    } else if (a == "--generate") {
      // The parsed generator is thrown away: this only checks the text, which is what Options
      // keeps.
      vantra_generate::Generator gen;
      if (!vantra_generate::parse_kind(value, &gen, &error)) return false;
      out.generate = value;
    } else if (a == "--maxfill") {
      char* end = nullptr;
      const double p = std::strtod(value.c_str(), &end);
      // Written as !(p >= 1.0) so that NaN fails too. "1e3" passes as 1000, "2.5" fails against
      // its floor. The empty test is needed because strtod stops at once on "", where *end is
      // already the terminating zero.
      if (value.empty() || *end != '\0' || !(p >= 1.0) || p > 2147483647.0 || p != std::floor(p)) {
        error = "option --maxfill: '" + value + "' is not a whole number from 1 to 2147483647";
        return false;
      }
      out.maxfill = p;
    } else if (a == "--threads") {
      if (!parse_threads_value(value, out.threads, error)) return false;
    } else if (a == "--memory-limit") {
      // Parsed for its check alone; the text is stored, suffix included.
      std::uint64_t bytes = 0;
      if (!parse_memory_value(value, bytes, error)) return false;
      out.memory_limit = value;
    } else if (a == "--time-limit") {
      char* end = nullptr;
      const double t = std::strtod(value.c_str(), &end);
      // NaN fails the first comparison, and infinity needs the isfinite test.
      if (value.empty() || *end != '\0' || !(t > 0.0) || !std::isfinite(t)) {
        error = "option --time-limit: '" + value + "' is not a positive number of seconds";
        return false;
      }
      out.time_limit = t;
    } else if (!parse_number(value, out.args[k])) {
      error = "option " + a + ": '" + value + "' is not a number (or [] for the default)";
      return false;
    }
  }
  // Must wait until the loop is done, because --generate may stand before or after a file name.
  if (!place_files(positional, out.generate, out.matrix_path, out.rhs_path, error)) return false;

  // An option must be an argument of the chosen method (of some method for "all").
  const std::vector<const Method*> chosen = selected_methods(out);
  for (int k = 0; k < kArgCount; ++k) {
    if (!out.args[k].given) continue;
    bool used = false;
    // With "all" it is enough that one method takes the option.
    for (const Method* m : chosen) used = used || takes(*m, static_cast<Arg>(k));
    if (!used) {
      // Every Arg occurs in some row of the table, so with "all" no option ends up unused; front()
      // is therefore the one method that was chosen.
      const Method& m = *chosen.front();
      std::string list;
      for (Arg a : m.args) list += std::string(list.empty() ? "" : ", ") + option_name(a);
      error = std::string("option ") + option_name(static_cast<Arg>(k)) +
              " is no argument of " + command_name(m) + " (it takes " + list + ")";
      return false;
    }
  }
  return true;
}

// Sorts the plain arguments into MATRIX and RHS. A path with no argument is left as it was, so the
// caller's default stays in place.
bool place_files(const std::vector<std::string>& positional, const std::string& generate,
                 std::string& matrix_path, std::string& rhs_path, std::string& error) {
  if (positional.size() > 2) {
    error = "too many file arguments (expected at most MATRIX and RHS)";
    return false;
  }
  if (!generate.empty() && !positional.empty()) {
    error = "--generate makes A and b: no MATRIX or RHS file goes with it";
    return false;
  }
  if (!positional.empty()) matrix_path = positional[0];
  if (positional.size() > 1) rhs_path = positional[1];
  return true;
}

bool parse_threads_value(const std::string& value, int& threads, std::string& error) {
  char* end = nullptr;
  const long t = std::strtol(value.c_str(), &end, 10);
  // A number too large for long comes back as LONG_MAX and fails the upper limit, so errno need
  // not be checked.
  if (value.empty() || *end != '\0' || t < 1 || t > 1024) {
    error = "option --threads: '" + value + "' is not a whole number from 1 to 1024";
    return false;
  }
  threads = static_cast<int>(t);
  return true;
}

bool parse_memory_value(const std::string& value, std::uint64_t& bytes, std::string& error) {
  // Zero is refused although it parses, with the same message as bad text.
  if (!vantra::parse_memory_size(value.c_str(), &bytes) || bytes == 0) {
    error = "option --memory-limit: '" + value + "' is not a number of bytes (with K, M or G)";
    return false;
  }
  return true;
}

// Catches "--x=" and an empty argument; whether the file can be opened is not tested here.
bool parse_file_value(const std::string& option, const std::string& value, std::string& path,
                      std::string& error) {
  if (value.empty()) {
    error = "option " + option + " needs a file name";
    return false;
  }
  path = value;
  return true;
}

// Returns pointers into the static method table, in table order for "all"; the caller does not own
// them. The name must be "all" or one from the table, which parse_options has checked for names
// given on the command line.
std::vector<const Method*> selected_methods(const Options& o) {
  std::vector<const Method*> out;
  if (o.method == "all") {
    for (const Method& m : methods()) out.push_back(&m);
  } else {
    out.push_back(find_method(o.method));
  }
  return out;
}

// The option and method names are written out by hand here, so a change to the method table or to
// the branches of parse_options has to be repeated in this text.
std::string usage_text() {
  std::string s;
  s += "usage: vantra-solve [options] [MATRIX [RHS]]\n";
  s += "\n";
  s += "Solves min ||b - A x||_2 with the vantra commands, run through the gateway exactly as\n";
  s += "a host user would run them, and reports iterations, residuals and times.\n";
  s += "\n";
  s += "  MATRIX   A as a Matrix Market coordinate file (real, integer or pattern; general,\n";
  s += "           symmetric or skew-symmetric; repeated entries are summed) or a\n";
  s +=
      "           Harwell-Boeing file (.rra, .rua, .rsa, .psa, ...; when this build reads them).\n";
  s += "           '-' reads Matrix Market from standard input, as does no MATRIX when\n";
  s += "           standard input is a pipe. Otherwise, without MATRIX: the embedded\n";
  s += "           problem, a ";
  // Taken from the default problem itself, so the description follows when that problem changes.
  s += default_problem_description();
  s += ".\n";
  s += "  RHS      b as a Matrix Market array or coordinate file ('-': standard input,\n";
  s += "           when MATRIX is a file). Without RHS: the\n";
  s += "           Harwell-Boeing file's first right-hand side if it has one, else\n";
  s += "           b = A*(1,...,1)' + delta with delta_i = 0.001*((7919*i mod 13) - 6),\n";
  s += "           i = 0..m-1, which makes a tall problem inconsistent.\n";
  s += "\n";
  s += "  --generate KIND  a generated problem instead of MATRIX and RHS, built row by row:\n";
  s += "           grad3d:N, grad2d:N (gradients of N^3 and N^2 grids), random:M:N[:P]\n";
  s += "           (P random entries per row), illcond:M:N[:P[:D]] (columns scaled over D\n";
  s += "           decades, rank N - N/100); b is a fixed random vector\n";
  s += "\n";
  s += "options:\n";
  s += "  --method NAME  auto (default: vantra_lsq, which chooses the method), gmresba,\n";
  s += "                 gmresab, rifgmresba, rifgmresab, grevgmresba, grevgmresab,\n";
  s += "                 nrsorgmresba, or all: every command, one row each;\n";
  s += "                 a command missing from this build is reported as unavailable\n";
  s += "  --restart R    restart length            (gmres*, rifgmres*, grevgmres*)\n";
  s += "  --maxit K      iteration limit           (all)\n";
  s += "  --tol T        tolerance                 (all)\n";
  s += "  --droptol D    drop tolerance            (rifgmres*, grevgmres*)\n";
  s += "  --deptol E     dependence tolerance      (grevgmres*)\n";
  s += "  --omega W      relaxation parameter      (nrsorgmresba)\n";
  s += "  --nin S        inner sweeps              (nrsorgmresba)\n";
  s += "                 Values are passed to the command unchanged, so its own checks\n";
  s += "                 apply; [] passes the empty matrix (the command's default). An\n";
  s += "                 option placed after an absent one in a command's argument order\n";
  s += "                 gets [] in the absent one's place. With one method, an option\n";
  s += "                 it does not take is an error; with all, it is ignored where it\n";
  s += "                 does not apply.\n";
  s += "  --x0 FILE      start from the initial guess in FILE (Matrix Market array, n x 1)\n";
  s += "  --time-limit S stop each solve after S seconds (status time_limit)\n";
  s += "  --maxfill P    RIF and Greville: keep at most P entries per column of Z (and V)\n";
  s += "  --memory-limit BYTES  the memory budget of each solve (K, M or G suffix)\n";
  s += "  --threads N    threads of the kernels (default: VANTRA_THREADS or the processors\n";
  s += "                 available, less those other processes keep busy); every count\n";
  s += "                 gives the same results\n";
  s += "  --progress     print the iteration, the measure and the time to standard error\n";
  s += "                 once per cycle (every 50 iterations at most)\n";
  s += "  --x FILE       write x as a Matrix Market array (with all: FILE gets the method\n";
  s += "                 name before its extension, x.mtx -> x_gmresba.mtx)\n";
  s += "  --json         one JSON object per method per line instead of the table\n";
  s += "  --history      with --json: the solver's measure at every iteration\n";
  s += "  --version      the program's version\n";
  s += "  -h, --help     this text\n";
  s += "\n";
  s += "JSON fields: method, available, m, n, nnz, iterations, residual (result 3; for\n";
  s += "nrsorgmresba the last computed entry of the history), relres = ||b-Ax||/||b||,\n";
  s += "nrel = ||A'(b-Ax)||/||A'b|| (recomputed from x), seconds (wall time of the command),\n";
  s += "converged (no non-convergence warning), warning (console text or null), error\n";
  s += "({code, message} or null); for auto also chosen, the method that produced x\n";
  s += "(doc/lsq.md). Numbers that are not finite are written as null.\n";
  s += "\n";
  s += "exit status: 0 success (also when a solver did not converge), 1 a command reported an\n";
  s += "error or the one method asked for is not built, 2 bad options, unreadable or malformed\n";
  s += "input files, or an --x path that cannot be written (checked before any solve).\n";
  return s;
}

std::string version_text() { return std::string("vantra-solve ") + VANTRA_VERSION + "\n"; }

}  // namespace vantra_solve
