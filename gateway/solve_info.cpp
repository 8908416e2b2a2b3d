// The solve report handed to the host as the commands' fourth result.
#include "gateway/solve_info.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace vantra {

const char* outcome_message(Outcome o) {
  switch (o) {
    case Outcome::Converged:
      return _("x meets the tolerance on the true residual measure.");
    case Outcome::LeastSquares:
      return _("The problem is inconsistent and x is its least-squares solution to the tolerance: ||A'(b - A x)|| < tol ||A'b||.");
    case Outcome::Limit:
      return _("The iteration limit was reached before x met the tolerance; a larger limit may help.");
    case Outcome::BestIterate:
      return _("The solve stopped without meeting the tolerance; x is the best iterate it formed, not the last one.");
    case Outcome::Breakdown:
      return _("The Krylov space became invariant before x met the tolerance.");
    case Outcome::Stagnation:
      return _("The residual stopped decreasing at the level of rounding errors; the tolerance is below what double precision allows for this problem.");
    case Outcome::PreconditionerRank:
      return _("The preconditioned residual is at rounding level while ||A'(b - A x)|| is not: the preconditioner lost rank; try a smaller droptol or deptol, or another command.");
  }
  return "";
}

const char* method_of(const char* fname) {
  static const char prefix[] = "vantra_";
  const std::size_t len = sizeof(prefix) - 1;
  return std::strncmp(fname, prefix, len) == 0 ? fname + len : fname;
}

namespace {

// ||v|| with the rescaling that keeps tiny and huge entries from under- or
// overflowing.
double norm2(const std::vector<double>& v) {
  double scale = 0.0;
  for (double a : v) scale = std::fmax(scale, std::fabs(a));
  if (scale == 0.0 || !std::isfinite(scale)) return scale;
  double sum = 0.0;
  for (double a : v) {
    const double t = a / scale;
    sum += t * t;
  }
  return scale * std::sqrt(sum);
}

// A in compressed rows counting from base.
struct Rows {
  int m, n;
  const int* ptr;
  const int* col;
  const double* val;
  int base;
};

// A^T y, row by row.
std::vector<double> transposed_product(const Rows& A, const std::vector<double>& y) {
  std::vector<double> out(static_cast<std::size_t>(A.n), 0.0);
  for (int i = 0; i < A.m; ++i)
    for (long long p = A.ptr[i] - A.base; p < A.ptr[i + 1] - A.base; ++p)
      out[A.col[p] - A.base] += A.val[p] * y[i];
  return out;
}

}  // namespace

void true_measures(int m, int n, const int* rowPtr, const int* colIndices, const double* values,
                   int base, const double* b, const double* x, double* relres, double* nrel) {
  const Rows A{m, n, rowPtr, colIndices, values, base};
  std::vector<double> r(static_cast<std::size_t>(m));
  const std::vector<double> bv(b, b + m);
  for (int i = 0; i < m; ++i) {
    double s = 0.0;
    for (long long p = rowPtr[i] - base; p < rowPtr[i + 1] - base; ++p)
      s += values[p] * x[colIndices[p] - base];
    r[i] = b[i] - s;
  }
  const double nb = norm2(bv);
  const double natb = norm2(transposed_product(A, bv));
  *relres = norm2(r) / (nb == 0.0 ? 1.0 : nb);
  *nrel = norm2(transposed_product(A, r)) / (natb == 0.0 ? 1.0 : natb);
}

double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int create_solve_info(char* fname, int pos, const std::vector<SolveInfo>& infos) {
  // Counts as doubles, kept alive while the fields point at them.
  std::vector<double> counts(2 * infos.size());
  std::vector<host::StructField> fields;
  int count = 0;
  for (std::size_t e = 0; e < infos.size(); ++e) {
    const SolveInfo& info = infos[e];
    counts[2 * e] = static_cast<double>(info.iterations);
    counts[2 * e + 1] = static_cast<double>(info.preconditioner_nnz);
    const int rows = static_cast<int>(info.history.size());
    const std::size_t before = fields.size();
    fields.insert(fields.end(),
                  {{"method", info.method, 0, 0, nullptr},
                   {"status", status_word(info.outcome), 0, 0, nullptr},
                   {"message", outcome_message(info.outcome), 0, 0, nullptr},
                   {"iterations", nullptr, 1, 1, &counts[2 * e]},
                   {"relres", nullptr, 1, 1, &info.relres},
                   {"nrel", nullptr, 1, 1, &info.nrel},
                   {"history", nullptr, rows, rows > 0 ? 1 : 0, info.history.data()},
                   {"setup_seconds", nullptr, 1, 1, &info.setup_seconds},
                   {"solve_seconds", nullptr, 1, 1, &info.solve_seconds}});
    if (info.preconditioner_nnz >= 0)
      fields.push_back({"preconditioner_nnz", nullptr, 1, 1, &counts[2 * e + 1]});
    count = static_cast<int>(fields.size() - before);
  }
  host::SciErr err = host::createStruct(host::pvApiCtx, pos, static_cast<int>(infos.size()),
                                        fields.data(), count);
  if (err.iErr != 0) {
    host::printError(&err, 0);
    return 0;
  }
  return 1;
}

void warn_unless_converged(char* fname, Outcome o) {
  if (!is_converged(o)) vantra_warningNonconvergence(fname);
}

}  // namespace vantra
