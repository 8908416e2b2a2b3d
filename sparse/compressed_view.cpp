// Outer-vector views of the compressed matrices and their structure check.
#include "sparse/compressed_view.h"

#include "common/vantra_fatal.h"

namespace vantra {
namespace precond_detail {

CompressedView columns_of(const CompCol_Mat_double& A) {
  CompressedView v{};
  v.outer = A.dim(1);
  v.inner = A.dim(0);
  v.nz = A.NumNonzeros();
  // The view borrows A's arrays, so A must outlive it and keep its storage. An empty array has no
  // element 0 to point at, hence nullptr.
  v.ptr = v.outer > 0 ? &A.col_ptr(0) : nullptr;
  v.ind = v.nz > 0 ? &A.row_ind(0) : nullptr;
  v.val = v.nz > 0 ? &A.val(0) : nullptr;
  return v;
}

CompressedView rows_of(const CompRow_Mat_double& A) {
  CompressedView v{};
  v.outer = A.dim(0);
  v.inner = A.dim(1);
  v.nz = A.NumNonzeros();
  v.ptr = v.outer > 0 ? &A.row_ptr(0) : nullptr;
  v.ind = v.nz > 0 ? &A.col_ind(0) : nullptr;
  v.val = v.nz > 0 ? &A.val(0) : nullptr;
  return v;
}

void check_structure(const CompressedView& v, const char* who) {
  bool ok = v.outer >= 0 && v.inner >= 0 && v.nz >= 0;
  if (ok && v.outer > 0) {
    ok = v.ptr[0] == 0 && v.ptr[v.outer] <= v.nz;
    // With both ends tested above, non-decreasing pointers all lie in 0 .. nz. For nz = 3,
    // pointers 0, 4, 3 pass the end tests but fail here at 4 <= 3, before ind is read.
    for (int i = 0; ok && i < v.outer; ++i) ok = v.ptr[i] <= v.ptr[i + 1];
    const int used = ok ? v.ptr[v.outer] : 0;
    for (int p = 0; ok && p < used; ++p) ok = v.ind[p] >= 0 && v.ind[p] < v.inner;
  }
  if (!ok) fatal("%s: inconsistent matrix structure.\n", who);
}

}  // namespace precond_detail
}  // namespace vantra
