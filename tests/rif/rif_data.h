// Compressed-column fixtures of the RIF suites on top of the shared test
// support: conversions between the oracle's Csc, the shared triplets, the
// library's matrix classes and host variables; random matrices and corpus
// files read into Csc.
#ifndef VANTRA_TESTS_RIF_RIF_DATA_H
#define VANTRA_TESTS_RIF_RIF_DATA_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/sim/host_sim.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "tests/rif/rif_oracle.h"
#include "tests/support/generators.h"
#include "tests/support/matrix_files.h"
#include "tests/support/triplets.h"

namespace rif_data {

using rif_oracle::Csc;

// Compressed columns from triplets; within a column the triplet order is kept.
inline Csc from_triplets(const vantra_test::Triplets& t) {
  vantra_test::Compressed c = vantra_test::compress_columns(t);
  Csc A;
  A.m = t.m;
  A.n = t.n;
  A.ptr = std::move(c.ptr);
  A.row = std::move(c.index);
  A.val = std::move(c.val);
  return A;
}
inline Csc from_triplets(int m, int n, const std::vector<int>& ri, const std::vector<int>& ci,
                         const std::vector<double>& v) {
  return from_triplets(vantra_test::Triplets{m, n, ri, ci, v});
}

// The entries of A column by column.
inline vantra_test::Triplets to_triplets(const Csc& A) {
  vantra_test::Triplets t;
  t.m = A.m;
  t.n = A.n;
  for (int j = 0; j < A.n; ++j)
    for (int p = A.ptr[j]; p < A.ptr[j + 1]; ++p) t.add(A.row[p], j, A.val[p]);
  return t;
}

// A^T in compressed columns: counting sort by row (columns ascending per row).
inline Csc transpose(const Csc& A) { return from_triplets(to_triplets(A).transposed()); }

// Rows sorted ascending within each column (stable for repeated rows).
inline Csc sorted_columns(const Csc& A) { return transpose(transpose(A)); }

inline CompCol_Mat_double to_compcol(const Csc& A) {
  return vantra_test::to_compcol(to_triplets(A));
}
inline CompRow_Mat_double to_comprow(const Csc& A) {
  return vantra_test::to_comprow(to_triplets(A));
}
inline host::sim::Variable to_host(const Csc& A) {
  return vantra_test::host_sparse(to_triplets(A));
}

// Random m x n matrix with `per_col` entries per column at distinct random
// rows; values uniform in [-1, 1], or small integers (which make exact
// cancellations in the factorisation likely).
inline Csc random_sparse(int m, int n, int per_col, unsigned seed, bool integers = false) {
  return from_triplets(vantra_test::random_exact_per_column(m, n, per_col, seed, integers));
}

// Matrix Market coordinate file, entries kept in file order within each
// column. Returns false when unreadable.
inline bool read_mm(const std::string& path, Csc& A) {
  vantra_test::Triplets t;
  if (!vantra_test::read_mm_coordinate(path, &t)) return false;
  A = from_triplets(t);
  return true;
}

}  // namespace rif_data

#endif
