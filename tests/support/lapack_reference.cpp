/*
 * Computes dense reference solutions with LAPACK. Both solvers call their routine twice, first
 * with lwork = -1, which only asks for the workspace size, then with the allocated workspace. The
 * right-hand side array also receives the solution, so it is made long enough for both and cut to
 * n values at the end. The triplet functions expand the matrix and hand it to these solvers.
 */
#include "tests/support/lapack_reference.h"

#include <algorithm>
#include <cstddef>

// The Fortran routines; dgels takes the hidden length of its character argument.
extern "C" {
void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a,
            const int* lda, double* b, const int* ldb, double* work, const int* lwork, int* info,
            std::size_t trans_len);
void dgelsd_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, int* iwork, int* info);
}

namespace vantra_test {

std::vector<double> dgels_solution(int m, int n, std::vector<double> a,
                                   const std::vector<double>& b, int* info) {
  // With m = 2 and n = 5 the array takes 2 values in and gives 5 back, hence the larger of the
  // two; LAPACK also demands leading dimensions of at least 1.
  const int nrhs = 1, lda = std::max(1, m), ldb = std::max(1, std::max(m, n));
  std::vector<double> rhs(static_cast<std::size_t>(ldb), 0.0);
  // Reads exactly m values, so b must hold at least that many.
  std::copy(b.begin(), b.begin() + m, rhs.begin());
  int status = 0, lwork = -1;
  double query = 0.0;
  dgels_("N", &m, &n, &nrhs, a.data(), &lda, rhs.data(), &ldb, &query, &lwork, &status, 1);
  if (status == 0) {
    lwork = std::max(1, static_cast<int>(query));
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dgels_("N", &m, &n, &nrhs, a.data(), &lda, rhs.data(), &ldb, work.data(), &lwork, &status, 1);
  }
  // A nonzero status means the returned values are no solution; dense_least_squares turns that
  // case into an empty vector.
  if (info != nullptr) *info = status;
  rhs.resize(static_cast<std::size_t>(n));
  return rhs;
}

std::vector<double> dgelsd_solution(int m, int n, std::vector<double> a,
                                    const std::vector<double>& b, double rcond) {
  const int one = 1, lda = std::max(1, m), ld = std::max(1, std::max(m, n));
  std::vector<double> rhs(static_cast<std::size_t>(ld), 0.0);
  std::copy(b.begin(), b.end(), rhs.begin());
  std::vector<double> s(static_cast<std::size_t>(std::max(1, std::min(m, n))));
  int rank = 0, info = 0, lwork = -1, iquery = 0;
  double query = 0.0;
  // This query reports the size of the integer workspace as well, in iquery.
  dgelsd_(&m, &n, &one, a.data(), &lda, rhs.data(), &ld, s.data(), &rcond, &rank, &query, &lwork,
          &iquery, &info);
  if (info != 0) return {};
  lwork = static_cast<int>(query);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  std::vector<int> iwork(static_cast<std::size_t>(std::max(1, iquery)));
  dgelsd_(&m, &n, &one, a.data(), &lda, rhs.data(), &ld, s.data(), &rcond, &rank, work.data(),
          &lwork, iwork.data(), &info);
  if (info != 0) return {};
  rhs.resize(static_cast<std::size_t>(n));
  return rhs;
}

std::vector<double> dense_least_squares(const Triplets& t, const std::vector<double>& b) {
  int info = -1;
  std::vector<double> x = dgels_solution(t.m, t.n, t.dense(), b, &info);
  if (info != 0) return {};
  return x;
}

std::vector<double> dense_min_norm(const Triplets& t, const std::vector<double>& b, double rcond) {
  return dgelsd_solution(t.m, t.n, t.dense(), b, rcond);
}

}  // namespace vantra_test
