// Dense least-squares references from LAPACK (target vantra_test_lapack,
// built only where LAPACK is found). A is dense column-major m x n.
#ifndef VANTRA_TESTS_SUPPORT_LAPACK_REFERENCE_H
#define VANTRA_TESTS_SUPPORT_LAPACK_REFERENCE_H

#include <vector>

#include "tests/support/triplets.h"

namespace vantra_test {

// Full-rank problems by dgels: the least-squares solution when m >= n (QR),
// the minimum-norm solution when m < n (LQ). *info (when given) gets LAPACK's
// info; the n values are returned whatever it is.
std::vector<double> dgels_solution(int m, int n, std::vector<double> a,
                                   const std::vector<double>& b, int* info = nullptr);

// The minimum-norm least-squares solution by dgelsd (SVD); singular values
// below rcond * s_max count as zero. Empty when LAPACK reports a failure.
std::vector<double> dgelsd_solution(int m, int n, std::vector<double> a,
                                    const std::vector<double>& b, double rcond);

// The same for the dense copy of t; both empty when LAPACK reports a failure.
std::vector<double> dense_least_squares(const Triplets& t, const std::vector<double>& b);
std::vector<double> dense_min_norm(const Triplets& t, const std::vector<double>& b, double rcond);

}  // namespace vantra_test

#endif
