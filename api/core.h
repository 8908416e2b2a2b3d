// The solve that the public interface and the Scilab commands share: A in
// 0-based compressed rows with 32-bit indices (the library's own form), k
// right-hand sides, one method, its options. Arguments are taken as valid
// (the callers check them); impossible work ends in vantra::Error or
// std::bad_alloc.
#ifndef VANTRA_API_CORE_H
#define VANTRA_API_CORE_H

#include <cstdarg>
#include <string>
#include <vector>

#include "solvers/outcome.h"
#include "vantra/vantra.h"

namespace vantra {
namespace core {

struct Rows {
  int m = 0, n = 0, nnz = 0;
  const int* ptr = nullptr;  // m + 1
  const int* col = nullptr;  // nnz
  const double* val = nullptr;
};

// Solves the k columns of B (m x k) with the method; one result per column.
std::vector<Result> solve(const Rows& A, const double* B, int k, Method method,
                          const Options& options);

// The GMRES, the NR-SOR and the automatic parts of solve().
std::vector<Result> solve_gmres(const Rows& A, const double* B, int k, Method method,
                                const Options& options);
std::vector<Result> solve_nrsor(const Rows& A, const double* B, int k, const Options& options);
// The automatic method (lsq/): tol, maxit, x0, memory_limit, time_limit and
// progress of the options; the rest is chosen.
std::vector<Result> solve_auto(const Rows& A, const double* B, int k, const Options& options);

// The report of an outcome: status, word, message; relres and nrel of x.
void describe(Outcome o, Report* report);
void measure(const Rows& A, const double* b, const double* x, Report* report);
// The same from the products, when the caller has them (b and r = b - A x of
// m entries, A^T b and A^T r of n, each entry summed in the order of the
// rows): relres = ||r|| / ||b||, nrel = ||A^T r|| / ||A^T b||.
void measure_from(int m, int n, const double* b, const double* r, const double* atb,
                  const double* atr, Report* report);

// An Error whose tail is fmt (a translated command message beginning with
// "%s") formatted without the name.
[[noreturn]] void fail(int code, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Seconds of a monotonic clock.
double seconds_now();

}  // namespace core
}  // namespace vantra

#endif
