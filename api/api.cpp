// The public interface: views of A, names, errors, checks of the arguments
// as the Scilab commands check them, and the conversion of any view to the
// library's 0-based compressed rows with 32-bit indices.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "api/core.h"
#include "common/finite_values.h"
#include "common/memory_budget.h"
#include "common/vantra_fatal.h"
#include "common/vantra_threads.h"
#include "common/vantra_i18n.h"
#include "common/vantra_version.h"
#include "vantra/vantra.h"

namespace vantra {

const char* version() { return VANTRA_VERSION; }

// ------------------------------------------------------------------ views

MatrixView MatrixView::rows(std::int64_t m, std::int64_t n, const std::int32_t* ptr,
                            const std::int32_t* ind, const double* val) {
  // The false records 32-bit pointers and indices, the true in the overloads below 64-bit ones.
  // solve() reads this back through wide_indices() to pick the type that convert() casts both
  // arrays to, so flag and array type must agree.
  return MatrixView(Layout::Rows, m, n, false, ptr, ind, val);
}
MatrixView MatrixView::rows(std::int64_t m, std::int64_t n, const std::int64_t* ptr,
                            const std::int64_t* ind, const double* val) {
  return MatrixView(Layout::Rows, m, n, true, ptr, ind, val);
}
MatrixView MatrixView::columns(std::int64_t m, std::int64_t n, const std::int32_t* ptr,
                               const std::int32_t* ind, const double* val) {
  return MatrixView(Layout::Columns, m, n, false, ptr, ind, val);
}
MatrixView MatrixView::columns(std::int64_t m, std::int64_t n, const std::int64_t* ptr,
                               const std::int64_t* ind, const double* val) {
  return MatrixView(Layout::Columns, m, n, true, ptr, ind, val);
}

// ------------------------------------------------------------------ names and errors

namespace {
// method_from_name searches this table, not the switch in method_name. A new method needs an entry
// in both, or its name is never recognised.
constexpr Method kMethods[] = {Method::GmresBA, Method::GmresAB, Method::RifBA,  Method::RifAB,
                               Method::GrevBA,  Method::GrevAB,  Method::NrsorBA, Method::Auto};
}  // namespace

const char* method_name(Method method) {
  switch (method) {
    case Method::GmresBA: return "gmresba";
    case Method::GmresAB: return "gmresab";
    case Method::RifBA: return "rifgmresba";
    case Method::RifAB: return "rifgmresab";
    case Method::GrevBA: return "grevgmresba";
    case Method::GrevAB: return "grevgmresab";
    case Method::NrsorBA: return "nrsorgmresba";
    case Method::Auto: return "auto";
  }
  // Reached only by a value outside the cases above. The result is an empty string, not null, so
  // it can still be compared or printed.
  return "";
}

Method method_from_name(const std::string& name) {
  // The comparison is exact and case-sensitive: "rifgmresba" is found, "RifBA" ends in the Error
  // below.
  for (Method m : kMethods)
    if (name == method_name(m)) return m;
  throw Error(204, ": unknown method \"" + name + "\"\n");
}

// The tail brings its own colon, so ": unknown method" reads "vantra: unknown method" in what().
// It is also kept without the prefix.
Error::Error(int code, const std::string& tail)
    : std::runtime_error("vantra" + tail), code_(code), tail_(tail) {}

// Error of the library's fatal path (an impossible request deep inside):
// raised instead of ending the caller's process.
namespace {

struct FatalMessage {
  int code = 0;
  std::string text;
};
// One copy per thread, so solves running on different threads cannot overwrite each other's
// message. It carries the code and text from remember_fatal to fatal_to_error, which must
// therefore run on the same thread.
thread_local FatalMessage g_fatal;

void remember_fatal(int code, const char* message) {
  g_fatal.code = code;
  g_fatal.text = message;
}

[[noreturn]] void fatal_to_error(int) {
  // A stored code of 0 counts as no code and becomes 999.
  throw Error(g_fatal.code != 0 ? g_fatal.code : 999, ": " + g_fatal.text);
}

// ------------------------------------------------------------------ checks

// A command message at an input position, without the command's name.
std::string position_message(const char* fmt, int pos) {
  char buf[512];
  // The format must take a string, then an int. The empty string stands where a command puts its
  // name, so the text begins with ": ", as an Error tail should. Text beyond the buffer is cut
  // off.
  std::snprintf(buf, sizeof buf, fmt, "", pos);
  return buf;
}

// An option outside its range (NaN included).
void check_option(const char* name, double value, double lo, double hi) {
  // Written as a negated range test because NaN fails both comparisons; value < lo || value > hi
  // would let it through.
  if (!(value >= lo && value <= hi)) {
    char buf[256];
    std::snprintf(buf, sizeof buf, ": option %s must lie in [%g, %g], not %g\n", name, lo, hi,
                  value);
    throw Error(204, buf);
  }
}

void check_finite(int pos, const double* v, std::int64_t count) {
  if (!finite_values(v, count))
    throw Error(204, position_message(_("%s: Wrong value for input argument #%d: Must not contain NaN or Inf.\n"), pos));
}

// The library's form of A: 0-based compressed rows, 32-bit, columns sorted
// within each row. Views in that form are used as they are.
struct OwnedRows {
  // rows holds plain pointers into these three vectors. They must not be resized once convert()
  // has set it, and the object must outlive the solve.
  std::vector<int> ptr, col;
  std::vector<double> val;
  core::Rows rows;
};

template <class Index>
void convert(const MatrixView& v, OwnedRows* out) {
  const std::int64_t m = v.m(), n = v.n();
  const bool by_rows = v.layout() == MatrixView::Layout::Rows;
  // outer is the dimension the pointers run over, inner the one the indices must stay below.
  const std::int64_t outer = by_rows ? m : n, inner = by_rows ? n : m;
  const Index* ptr = static_cast<const Index*>(v.ptr());
  const Index* ind = static_cast<const Index*>(v.ind());
  // A null pointer array is refused even for an empty matrix, because ptr[outer] is read next.
  if (ptr == nullptr || (outer > 0 && ptr[0] != 0))
    throw Error(204, ": the pointers of input 1 must start at 0\n");
  const std::int64_t nnz = ptr[outer];
  // Row pointers and the entry count are stored as int, so a larger count is reported as lack of
  // memory before anything is allocated.
  if (nnz > INT_MAX || nnz < 0) throw Error(112, ": No more memory.\n");
  // With a start of 0 and no decrease, each range ptr[i] to ptr[i + 1] lies within the nnz
  // entries, which the loops below rely on.
  for (std::int64_t i = 0; i < outer; ++i)
    if (ptr[i + 1] < ptr[i]) throw Error(204, ": the pointers of input 1 must not decrease\n");
  // Must precede the counting: for compressed columns, ind[p] itself becomes a position in
  // out->ptr.
  for (std::int64_t p = 0; p < nnz; ++p)
    if (ind[p] < 0 || ind[p] >= inner) throw Error(204, ": an index of input 1 is out of range\n");
  check_finite(1, v.val(), nnz);
  // Count per row, then fill rows in order of (outer, stored position), which
  // for compressed columns sorts each row by column.
  out->ptr.assign(static_cast<std::size_t>(m) + 1, 0);
  out->col.resize(static_cast<std::size_t>(nnz));
  out->val.resize(static_cast<std::size_t>(nnz));
  // Counts go one place further on, so that the running sum turns them into row starts. Example: 2
  // x 2 columns with ptr {0,1,3} and ind {1,0,1} give {0,1,2}, then {0,1,3}.
  for (std::int64_t i = 0; i < outer; ++i)
    for (std::int64_t p = ptr[i]; p < ptr[i + 1]; ++p)
      out->ptr[static_cast<std::size_t>(by_rows ? i : ind[p]) + 1] += 1;
  for (std::int64_t i = 0; i < m; ++i) out->ptr[i + 1] += out->ptr[i];
  // The next free position of each row, kept apart so that out->ptr stays intact. In the example
  // it starts as {0,1}, and the entries land at 1, 0 and 2, giving col {1,0,1}.
  std::vector<int> next(out->ptr.begin(), out->ptr.end() - 1);
  for (std::int64_t i = 0; i < outer; ++i)
    for (std::int64_t p = ptr[i]; p < ptr[i + 1]; ++p) {
      const std::int64_t row = by_rows ? i : ind[p];
      const int at = next[static_cast<std::size_t>(row)]++;
      out->col[at] = static_cast<int>(by_rows ? ind[p] : i);
      out->val[at] = v.val()[p];
    }
  // Columns ascending within each row (the host's storage order).
  if (by_rows) {
    // Compressed rows may arrive with columns in any order, so each row is sorted with its values
    // attached. Entries with the same column are neither merged nor refused.
    std::vector<std::pair<int, double>> row;
    for (std::int64_t i = 0; i < m; ++i) {
      row.clear();
      for (int p = out->ptr[i]; p < out->ptr[i + 1]; ++p) row.emplace_back(out->col[p], out->val[p]);
      std::sort(row.begin(), row.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      for (int p = out->ptr[i], q = 0; p < out->ptr[i + 1]; ++p, ++q) {
        out->col[p] = row[q].first;
        out->val[p] = row[q].second;
      }
    }
  }
  out->rows = core::Rows{static_cast<int>(m), static_cast<int>(n), static_cast<int>(nnz),
                         out->ptr.data(), out->col.data(), out->val.data()};
}

}  // namespace

// ------------------------------------------------------------------ solve

std::vector<Result> solve(const MatrixView& A, const double* B, int k, Method method,
                          const Options& options) {
  // Checked before convert(), which sizes arrays from m and narrows both dimensions to int. The
  // bound also leaves room for m + 1, and keeps m * k within 64 bits.
  if (A.m() < 0 || A.n() < 0 || A.m() >= INT_MAX || A.n() >= INT_MAX)
    throw Error(204, ": the dimensions of input 1 must be below 2147483647\n");
  if (k < 1) throw Error(204, ": at least one right-hand side is expected\n");
  OwnedRows owned;
  if (A.wide_indices())
    convert<std::int64_t>(A, &owned);
  else
    convert<std::int32_t>(A, &owned);
  const std::int64_t mk = A.m() * k;
  if (B == nullptr && mk > 0) throw Error(204, ": the right-hand side is missing\n");
  check_finite(2, B, mk);
  check_option("tol", options.tol, 0.0, 1.0);
  check_option("droptol", options.droptol, 0.0, 1.0);
  check_option("deptol", options.deptol, 0.0, 1.0);
  // The upper bound is the largest finite double, so infinity is refused.
  check_option("omega", options.omega, 0.0, 1.7976931348623157e308);
  const double big = INT_MAX;
  // A negative restart or maxit skips the check and asks for the solver's default. The int bound
  // matters because the solvers narrow these options to int.
  if (options.restart >= 0)
    check_option("restart", static_cast<double>(options.restart),
                 std::min(A.m(), A.n()) > 0 ? 1.0 : 0.0, big);
  if (options.maxit >= 0) check_option("maxit", static_cast<double>(options.maxit), 0.0, big);
  check_option("nin", static_cast<double>(options.nin), 0.0, big);
  check_option("maxfill", static_cast<double>(options.maxfill), 0.0, big);
  check_option("threads", static_cast<double>(options.threads), 0.0, kMaxThreads);
  check_option("time_limit", options.time_limit, 0.0, 1.7976931348623157e308);
  if (options.x0 != nullptr)
    for (std::int64_t i = 0; i < A.n() * k; ++i)
      if (!std::isfinite(options.x0[i])) throw Error(204, ": option x0 must not contain NaN or Inf\n");

  // The thread count of the solve, given back afterwards.
  struct Threads {
    // Stays -1 when no count was requested, and the destructor then changes nothing.
    int previous = -1;
    explicit Threads(int n) {
      if (n > 0) {
        previous = set_count();
        set_thread_count(n);
      }
    }
    ~Threads() {
      if (previous >= 0) set_thread_count(previous);
    }
  } threads(options.threads);

  // The memory budget of the solve: the caller's, or the default one.
  BudgetChoice budget;
  if (options.memory_limit > 0) {
    budget.bytes = options.memory_limit;
    budget.source = "Options::memory_limit";
  } else {
    std::string why;
    if (!command_memory_budget(&budget, &why)) throw Error(999, ": " + why + "\n");
  }
  // Must be open before core::solve: without a memory_limit, solve_auto sizes its basis from the
  // current scope.
  MemoryScope memory(budget);

  // The libraries' fatal path becomes an Error for the length of the solve.
  ScopedErrorSink sink(remember_fatal);
  const TerminateHook previous = set_terminate_hook(fatal_to_error);
  // Declared last, so the hook is put back first, then the sink, the budget and the thread count,
  // also when an Error leaves the solve.
  struct Restore {
    TerminateHook hook;
    ~Restore() { set_terminate_hook(hook); }
  } restore{previous};
  try {
    return core::solve(owned.rows, B, k, method, options);
  } catch (const std::bad_alloc& e) {
    const char* why = memory_explanation(e);
    throw Error(112, std::string(": No more memory.\n") + (why != nullptr ? std::string(why) + "\n" : ""));
  }
}

Result solve(const MatrixView& A, const double* b, Method method, const Options& options) {
  // With k = 1 the vector holds exactly one result, so front() is valid; it is moved out before
  // the temporary vector is destroyed.
  return std::move(solve(A, b, 1, method, options).front());
}

namespace core {

std::vector<Result> solve(const Rows& A, const double* B, int k, Method method,
                          const Options& options) {
  // The two methods with their own solver are taken out first; solve_gmres handles the six others
  // and tells them apart itself.
  if (method == Method::NrsorBA) return solve_nrsor(A, B, k, options);
  if (method == Method::Auto) return solve_auto(A, B, k, options);
  return solve_gmres(A, B, k, method, options);
}

}  // namespace core
}  // namespace vantra
