// Dense least-squares reference: min ||b - A x||_2 by LAPACK's QR solver
// (full column rank, m >= n).
#ifndef VANTRA_TESTS_NRSOR_LAPACK_REFERENCE_H
#define VANTRA_TESTS_NRSOR_LAPACK_REFERENCE_H

#include <cstddef>
#include <vector>

#include "tests/nrsor/nrsor_support.h"

extern "C" void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a,
                       const int* lda, double* b, const int* ldb, double* work, const int* lwork,
                       int* info, std::size_t trans_len);

namespace nrsor_test {

// Returns the solution, or an empty vector when LAPACK reports a failure.
inline std::vector<double> dense_least_squares(const Triplets& t, const std::vector<double>& b) {
  std::vector<double> a = t.dense();
  std::vector<double> rhs(b);
  const int one = 1;
  int info = 0;
  int lwork = -1;
  double query = 0.0;
  dgels_("N", &t.m, &t.n, &one, a.data(), &t.m, rhs.data(), &t.m, &query, &lwork, &info, 1);
  if (info != 0) return {};
  lwork = static_cast<int>(query);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgels_("N", &t.m, &t.n, &one, a.data(), &t.m, rhs.data(), &t.m, work.data(), &lwork, &info, 1);
  if (info != 0) return {};
  rhs.resize(static_cast<std::size_t>(t.n));
  return rhs;
}

}  // namespace nrsor_test

#endif
