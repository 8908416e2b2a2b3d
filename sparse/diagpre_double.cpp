// Jacobi preconditioner: reciprocals 1/a_ii of the diagonal; M^-1 x = x ./ diag(A).
#include "sparse/diagpre_double.h"

#include <cstdio>

#include "common/vantra_fatal.h"
#include "common/vantra_i18n.h"
#include "sparse/compressed_view.h"

namespace {

using vantra::precond_detail::CompressedView;

// element is i for a stored zero at row i and -i for a missing one.
// Both parts of the report are translated, then raised as one message.
[[noreturn]] void diagonal_failure(int element) {
  char detail[128];
  std::snprintf(detail, sizeof detail, vantra_gettext(" Zero detected in element %d\n"), element);
  vantra::fatal("%s%s", _("Diagonal preconditioner failure."), detail);
}

// Reciprocal of the first entry with index i in each of the first `rows`
// stored vectors; vectors beyond v.outer hold no entry.
MV_Vector_double reciprocal_diagonal(const CompressedView& v, int rows) {
  vantra::precond_detail::check_structure(v, "Diagonal preconditioner");
  MV_Vector_double d(rows, 0.0);
  for (int i = 0; i < rows; ++i) {
    if (i < v.outer) {
      for (int p = v.begin(i); p < v.end(i); ++p) {
        if (v.ind[p] != i) continue;
        if (v.val[p] == 0.0) diagonal_failure(i);
        d(i) = 1.0 / v.val[p];
        break;
      }
    }
    if (d(i) == 0.0) diagonal_failure(-i);
  }
  return d;
}

}  // namespace

DiagPreconditioner_double::DiagPreconditioner_double(const CompRow_Mat_double& A)
    : diag_(reciprocal_diagonal(vantra::precond_detail::rows_of(A), A.dim(0))) {}

DiagPreconditioner_double::DiagPreconditioner_double(const CompCol_Mat_double& A)
    : diag_(reciprocal_diagonal(vantra::precond_detail::columns_of(A), A.dim(0))) {}

MV_Vector_double DiagPreconditioner_double::solve(const MV_Vector_double& x) const {
  if (x.size() != diag_.size())
    vantra::fatal("Diagonal preconditioner: vector of %d elements for order %d.\n", x.size(),
                  diag_.size());
  MV_Vector_double y(x.size());
  for (int i = 0; i < x.size(); ++i) y(i) = x(i) * diag_(i);
  return y;
}

MV_Vector_double DiagPreconditioner_double::trans_solve(const MV_Vector_double& x) const {
  return solve(x);
}
