// A held by PETSc as a distributed matrix (MatMPIAIJ): each process owns a
// block of rows, and a block of columns in the column layout. The products
// with A and A^T are PETSc's, on the processes' blocks of x (column layout)
// and of r (row layout) in place. For the sweeps of the block NR-SOR map and
// the scalings, every process also keeps
//   - its rows (compressed rows, global column indices) when A is wide,
//   - its columns: the entries of its column block in all rows, held against
//     the rows they touch ("touched" rows, renumbered in increasing order),
//     in compressed columns and rows,
// and the exchange of the ghost rows: the touched rows of other processes,
// read from their owners (gather) and changes to them added back there.
#ifndef VANTRA_DISTRIBUTED_DIST_OPERATOR_H
#define VANTRA_DISTRIBUTED_DIST_OPERATOR_H

#include <petscmat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "distributed/segment.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace dist {

// A PETSc call that failed; what() names the call and PETSc's message.
class PetscFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Throws PetscFailure for a nonzero code.
void check(PetscErrorCode code, const char* call);

// The process's rows r0 .. r0 + ptr.size() - 2 of A: compressed rows with
// global column indices (ascending within a row).
struct LocalRows {
  long long m = 0, n = 0;  // global sizes
  std::vector<long long> ptr;
  std::vector<int> col;
  std::vector<double> val;
};

class DistOperator {
 public:
  // Collective. The row blocks of the processes follow each other in rank
  // order; the column layout is PETSc's even split. Throws PetscFailure,
  // std::invalid_argument (sizes beyond 32-bit indices, a process without
  // rows or columns) or std::bad_alloc.
  explicit DistOperator(const LocalRows& rows);
  ~DistOperator();
  DistOperator(const DistOperator&) = delete;
  DistOperator& operator=(const DistOperator&) = delete;

  long long rows() const { return m_; }
  long long columns() const { return n_; }
  long long entries() const { return nnz_; }  // stored entries of all processes
  int local_rows() const { return mloc_; }
  int local_columns() const { return nloc_; }
  long long first_row() const { return r0_; }
  long long first_column() const { return c0_; }

  // y = A x (x: column layout, y: row layout) and w = A^T r.
  Segment operator*(const Segment& x) const;
  Segment trans_mult(const Segment& r) const;

  // The blocks of the sweeps and scalings. Only what a plan can use is kept:
  // the process's rows (for row scaling) when A is wide, else an empty
  // matrix; the column block always; the column block in compressed rows
  // (for its colouring) is made when asked for.
  const CompRow_Mat_double& own_rows() const { return own_rows_; }
  const CompCol_Mat_double& block_columns() const { return block_cols_; }
  CompRow_Mat_double block_rows() const { return CompRow_Mat_double(block_cols_); }
  int touched_rows() const { return block_cols_.dim(0); }

  // The touched rows are this process's own rows (local numbers 0 ..
  // local_rows() - 1) and then its ghost rows. Collective:
  //   ghosts = the owners' entries of the row-layout vector own (each
  //            process passes its own rows' entries);
  //   own   += the deltas all processes add to this process's rows through
  //            their ghosts (each passes the changes of its ghost rows).
  int ghost_rows() const { return touched_rows() - mloc_; }
  void gather_ghosts(const double* own, double* ghosts) const;
  void add_ghosts(const double* delta, double* own) const;

  // ||A||_F over all processes' entries.
  double frobenius() const { return frobenius_; }

  // Seconds (largest of all processes) of the assembly of PETSc's matrix,
  // which any solver on it needs; the rest of the construction is the
  // automatic solve's own setup.
  double assembly_seconds() const { return assembly_seconds_; }
  // Seconds (largest of all processes) of the rest: the column blocks, the
  // exchange's plan, the norms.
  double block_seconds() const { return block_seconds_; }

  // PETSc's matrix, for callers that run PETSc's own solvers on it.
  Mat petsc_matrix() const { return A_; }

 private:
  // Collective: the column block (compressed columns over the touched rows)
  // and the global numbers of the touched rows.
  void column_block(const LocalRows& rows, std::vector<int>* col_ptr, std::vector<int>* lrow,
                    std::vector<double>* cval, std::vector<PetscInt>* touched) const;

  long long m_ = 0, n_ = 0, nnz_ = 0, r0_ = 0, c0_ = 0;
  int mloc_ = 0, nloc_ = 0;
  Mat A_ = nullptr;
  Vec x_ = nullptr, y_ = nullptr;  // layouts of x and r, their arrays placed per call
  Vec ghosts_ = nullptr;           // the ghost rows, on this process
  VecScatter exchange_ = nullptr;  // row layout -> ghost rows
  CompRow_Mat_double own_rows_;
  CompCol_Mat_double block_cols_;
  double frobenius_ = 0.0;
  double assembly_seconds_ = 0.0;
  double block_seconds_ = 0.0;
};

// ||A||_F for the AB-GMRES template's least-squares test.
inline double frobenius_norm(const DistOperator& A) { return A.frobenius(); }

}  // namespace dist
}  // namespace vantra

#endif
