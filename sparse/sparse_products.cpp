// Products A*x and A^T*x of the three matrix classes, one kernel call each
// (n = 1, alpha = 1): a scatter adds onto a zeroed result (beta = 1), a
// gather writes every entry of an uncleared one (beta = 0, each sum started
// from zero: the same values, without a pass that clears the result). The matrices hold 0-based
// indices, so the dense vector a kernel addresses through them is passed from
// its element 1; the other one from element 0.
#include "common/vantra_fatal.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/coord_double.h"
#include "sparse/sparse_detail.h"
#include "common/vantra_threads.h"
#include "spblas/vantrablas.h"

using vantra::sparse_detail::from_element_one;

namespace {

const int kOne = 1;
const double kUnit = 1.0;
const double kZero = 0.0;
const int kGeneral[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
const int kNoTrans = 0;
const int kTrans = 1;

// The kernels accept a work array and never read it; none is allocated.
double* const kNoWork = nullptr;

}  // namespace

// y = A x: scatter of x over the columns.
MV_Vector_double CompCol_Mat_double::operator*(const MV_Vector_double& x) const {
  const int M = s_.dim[0], N = s_.dim[1];
  if (x.size() != N) vantra::fatal("Error in CompCol Matvec -- incompatible dimensions.\n");
  MV_Vector_double result(M, 0.0);
  dcscmm_(&kNoTrans, &M, &kOne, &N, &kUnit, kGeneral, s_.val.data(), s_.row.data(), s_.col.data(),
          x.data(), &N, &kUnit, from_element_one(result.data()), &M, kNoWork, &M);
  return result;
}

// y = A^T x: gather of x into each column's entry.
MV_Vector_double CompCol_Mat_double::trans_mult(const MV_Vector_double& x) const {
  const int M = s_.dim[0], N = s_.dim[1];
  if (x.size() != M) vantra::fatal("Error in CompCol TransMatvec -- incompatible dimensions.\n");
  MV_Vector_double result(N);
  dcscmm_(&kTrans, &N, &kOne, &M, &kUnit, kGeneral, s_.val.data(), s_.row.data(), s_.col.data(),
          from_element_one(x.data()), &M, &kZero, result.data(), &N, kNoWork, &N);
  return result;
}

// y = A x: gather over the rows.
MV_Vector_double CompRow_Mat_double::operator*(const MV_Vector_double& x) const {
  const int M = s_.dim[0], N = s_.dim[1];
  if (x.size() != N) vantra::fatal("Error in CompCol Matvec -- incompatible dimensions.\n");
  MV_Vector_double result(M);
  dcsrmm_(&kNoTrans, &M, &kOne, &N, &kUnit, kGeneral, s_.val.data(), s_.col.data(), s_.row.data(),
          from_element_one(x.data()), &N, &kZero, result.data(), &M, kNoWork, &M);
  return result;
}

// y = A^T x: scatter of x over the rows; for a large matrix on several
// threads, the same sums gathered column by column over the kept copy of A^T
// (a product of the compressed rows of A^T).
MV_Vector_double CompRow_Mat_double::trans_mult(const MV_Vector_double& x) const {
  const int M = s_.dim[0], N = s_.dim[1];
  if (x.size() != M) vantra::fatal("Error in CompCol Matvec -- incompatible dimensions.\n");
  if (vantra::threads_for(s_.nz, vantra::kEntriesPerThread) > 1) {
    if (const Transposed t = transpose()) {
      MV_Vector_double result(N);
      dcsrmm_(&kNoTrans, &N, &kOne, &M, &kUnit, kGeneral, t->val.data(), t->row.data(),
              t->ptr.data(), from_element_one(x.data()), &M, &kZero, result.data(), &N, kNoWork,
              &N);
      return result;
    }
  }
  MV_Vector_double result(N, 0.0);
  dcsrmm_(&kTrans, &N, &kOne, &M, &kUnit, kGeneral, s_.val.data(), s_.col.data(), s_.row.data(),
          x.data(), &M, &kUnit, from_element_one(result.data()), &N, kNoWork, &N);
  return result;
}

MV_Vector_double Coord_Mat_double::operator*(const MV_Vector_double& x) const {
  const int M = s_.dim[0], N = s_.dim[1];
  if (x.size() != N) vantra::fatal("Error in Coord Matvec -- incompatible dimensions.\n");
  MV_Vector_double result(M, 0.0);
  dcoomm_(&kNoTrans, &M, &kOne, &N, &kUnit, kGeneral, s_.val.data(), s_.row.data(), s_.col.data(),
          &s_.nz, from_element_one(x.data()), &N, &kUnit, from_element_one(result.data()), &M,
          kNoWork, &M);
  return result;
}

MV_Vector_double Coord_Mat_double::trans_mult(const MV_Vector_double& x) const {
  const int M = s_.dim[0], N = s_.dim[1];
  if (x.size() != M) vantra::fatal("Error in Coord trans_mult -- incompatible dimensions.\n");
  MV_Vector_double result(N, 0.0);
  dcoomm_(&kTrans, &N, &kOne, &M, &kUnit, kGeneral, s_.val.data(), s_.row.data(), s_.col.data(),
          &s_.nz, from_element_one(x.data()), &M, &kUnit, from_element_one(result.data()), &N,
          kNoWork, &N);
  return result;
}
