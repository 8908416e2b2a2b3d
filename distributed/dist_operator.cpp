// The distributed matrix: PETSc's MatMPIAIJ for the products, and the blocks
// each process keeps for the sweeps (see dist_operator.h).
#include "distributed/dist_operator.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vantra {
namespace dist {
namespace {

constexpr long long kIndexLimit = INT_MAX;

// The array of a row- or column-layout Vec placed over a block for one call.
class Placed {
 public:
  Placed(Vec v, const double* data) : v_(v) { check(VecPlaceArray(v_, data), "VecPlaceArray"); }
  ~Placed() { VecResetArray(v_); }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;

 private:
  Vec v_;
};

// Sum of squares of the values, rescaled against under- and overflow, over
// all processes.
double frobenius_of(const std::vector<double>& val) {
  double scale = 0.0;
  for (double a : val) scale = std::fmax(scale, std::fabs(a));
  scale = max_all(scale);
  if (scale == 0.0 || !std::isfinite(scale)) return scale;
  double sum = 0.0;
  for (double a : val) {
    const double t = a / scale;
    sum += t * t;
  }
  return scale * std::sqrt(sum_all(sum));
}

}  // namespace

void check(PetscErrorCode code, const char* call) {
  if (code == 0) return;
  const char* text = nullptr;
  PetscErrorMessage(code, &text, nullptr);
  throw PetscFailure(std::string(call) + " failed" + (text != nullptr ? ": " + std::string(text) : ""));
}

DistOperator::DistOperator(const LocalRows& rows) : m_(rows.m), n_(rows.n) {
  const MPI_Comm comm = solve_comm();
  const long long mloc = static_cast<long long>(rows.ptr.size()) - 1;
  const long long nnz_loc = mloc >= 0 ? rows.ptr.back() : 0;
  // Every test is decided by all processes together, so that all of them
  // throw or none does.
  if (m_ > kIndexLimit || n_ > kIndexLimit || max_all(nnz_loc) > kIndexLimit)
    throw std::invalid_argument("A is too large for the 32-bit indices of this PETSc build");
  if (sum_all(mloc) != m_) throw std::invalid_argument("the row blocks do not add up to A's rows");
  nnz_ = sum_all(nnz_loc);
  if (max_all(mloc < 1 ? 1LL : 0LL) > 0)
    throw std::invalid_argument("every process needs at least one row of A: use fewer processes");
  mloc_ = static_cast<int>(mloc);

  // PETSc's CSR: 32-bit row pointers and global column indices.
  std::vector<PetscInt> ptr(rows.ptr.begin(), rows.ptr.end());
  std::vector<PetscInt> col(rows.col.begin(), rows.col.end());
  const double t0 = MPI_Wtime();
  check(MatCreateMPIAIJWithArrays(comm, mloc_, PETSC_DECIDE, static_cast<PetscInt>(m_),
                                  static_cast<PetscInt>(n_), ptr.data(), col.data(),
                                  rows.val.data(), &A_),
        "MatCreateMPIAIJWithArrays");
  assembly_seconds_ = max_all(MPI_Wtime() - t0);
  PetscInt a = 0, b = 0;
  check(MatGetOwnershipRange(A_, &a, &b), "MatGetOwnershipRange");
  r0_ = a;
  check(MatGetOwnershipRangeColumn(A_, &a, &b), "MatGetOwnershipRangeColumn");
  c0_ = a;
  nloc_ = static_cast<int>(b - a);
  if (max_all(nloc_ < 1 ? 1LL : 0LL) > 0)
    throw std::invalid_argument("every process needs at least one column of A: use fewer processes");
  check(MatCreateVecs(A_, &x_, &y_), "MatCreateVecs");

  if (m_ < n_) {
    const std::vector<int> ptr32(rows.ptr.begin(), rows.ptr.end());
    own_rows_ = CompRow_Mat_double(mloc_, static_cast<int>(n_), static_cast<int>(nnz_loc),
                                   rows.val.data(), ptr32.data(), rows.col.data(), 0);
  }
  frobenius_ = frobenius_of(rows.val);

  // This process's columns in all rows: its rows of A^T, whose columns are
  // this process's own rows (the diagonal part, local numbers) and the rows
  // of other processes that its columns touch (the off-diagonal part, in
  // increasing global order). The touched rows are numbered own rows first,
  // then those others; each column lists its entries in increasing global
  // row, as the single-process columns do.
  Mat At = nullptr;
  check(MatTranspose(A_, MAT_INITIAL_MATRIX, &At), "MatTranspose");
  Mat Ad = nullptr, Ao = nullptr;
  const PetscInt* garray = nullptr;
  check(MatMPIAIJGetSeqAIJ(At, &Ad, &Ao, &garray), "MatMPIAIJGetSeqAIJ");
  PetscInt nd = 0, no = 0, ghost_count = 0, block_columns = 0;
  const PetscInt *di = nullptr, *dj = nullptr, *oi = nullptr, *oj = nullptr;
  PetscBool done = PETSC_FALSE;
  check(MatGetRowIJ(Ad, 0, PETSC_FALSE, PETSC_FALSE, &nd, &di, &dj, &done), "MatGetRowIJ");
  check(MatGetRowIJ(Ao, 0, PETSC_FALSE, PETSC_FALSE, &no, &oi, &oj, &done), "MatGetRowIJ");
  check(MatGetSize(Ao, &block_columns, &ghost_count), "MatGetSize");
  const PetscScalar *dv = nullptr, *ov = nullptr;
  check(MatSeqAIJGetArrayRead(Ad, &dv), "MatSeqAIJGetArrayRead");
  check(MatSeqAIJGetArrayRead(Ao, &ov), "MatSeqAIJGetArrayRead");
  const long long block_nnz = static_cast<long long>(di[nloc_]) + static_cast<long long>(oi[nloc_]);
  if (max_all(block_nnz) > kIndexLimit)
    throw std::invalid_argument("a column block is too large for 32-bit indices");
  std::vector<int> col_ptr(static_cast<std::size_t>(nloc_) + 1, 0), lrow;
  std::vector<double> cval;
  lrow.reserve(static_cast<std::size_t>(block_nnz));
  cval.reserve(static_cast<std::size_t>(block_nnz));
  for (int j = 0; j < nloc_; ++j) {
    PetscInt o = oi[j];
    for (; o < oi[j + 1] && garray[oj[o]] < r0_; ++o) {
      lrow.push_back(mloc_ + static_cast<int>(oj[o]));
      cval.push_back(ov[o]);
    }
    for (PetscInt d = di[j]; d < di[j + 1]; ++d) {
      lrow.push_back(static_cast<int>(dj[d]));
      cval.push_back(dv[d]);
    }
    for (; o < oi[j + 1]; ++o) {
      lrow.push_back(mloc_ + static_cast<int>(oj[o]));
      cval.push_back(ov[o]);
    }
    col_ptr[static_cast<std::size_t>(j) + 1] = static_cast<int>(lrow.size());
  }
  // The touched rows' global numbers: own rows, then the others.
  std::vector<PetscInt> touched(static_cast<std::size_t>(mloc_) + static_cast<std::size_t>(ghost_count));
  for (int i = 0; i < mloc_; ++i) touched[static_cast<std::size_t>(i)] = static_cast<PetscInt>(r0_ + i);
  for (PetscInt g = 0; g < ghost_count; ++g) touched[static_cast<std::size_t>(mloc_ + g)] = garray[g];
  MatSeqAIJRestoreArrayRead(Ad, &dv);
  MatSeqAIJRestoreArrayRead(Ao, &ov);
  MatRestoreRowIJ(Ad, 0, PETSC_FALSE, PETSC_FALSE, &nd, &di, &dj, &done);
  MatRestoreRowIJ(Ao, 0, PETSC_FALSE, PETSC_FALSE, &no, &oi, &oj, &done);
  MatDestroy(&At);

  const int nt = static_cast<int>(touched.size());
  block_cols_ = CompCol_Mat_double(nt, nloc_, static_cast<int>(lrow.size()), cval.data(), lrow.data(),
                                   col_ptr.data(), 0);

  IS from = nullptr;
  check(ISCreateGeneral(PETSC_COMM_SELF, nt, touched.data(), PETSC_COPY_VALUES, &from),
        "ISCreateGeneral");
  check(VecCreateSeq(PETSC_COMM_SELF, nt, &touched_), "VecCreateSeq");
  const PetscErrorCode code = VecScatterCreate(y_, from, touched_, nullptr, &exchange_);
  ISDestroy(&from);
  check(code, "VecScatterCreate");
}

DistOperator::~DistOperator() {
  VecScatterDestroy(&exchange_);
  VecDestroy(&touched_);
  VecDestroy(&x_);
  VecDestroy(&y_);
  MatDestroy(&A_);
}

Segment DistOperator::operator*(const Segment& x) const {
  Segment y(mloc_, 0.0);
  const Placed in(x_, x.data()), out(y_, y.data());
  check(MatMult(A_, x_, y_), "MatMult");
  return y;
}

Segment DistOperator::trans_mult(const Segment& r) const {
  Segment w(nloc_, 0.0);
  const Placed in(y_, r.data()), out(x_, w.data());
  check(MatMultTranspose(A_, y_, x_), "MatMultTranspose");
  return w;
}

void DistOperator::gather(const Segment& r, double* touched) const {
  const Placed in(y_, r.data());
  const Placed out(touched_, touched);
  check(VecScatterBegin(exchange_, y_, touched_, INSERT_VALUES, SCATTER_FORWARD), "VecScatterBegin");
  check(VecScatterEnd(exchange_, y_, touched_, INSERT_VALUES, SCATTER_FORWARD), "VecScatterEnd");
}

void DistOperator::scatter_add(const double* delta, Segment& r) const {
  const Placed in(touched_, delta);
  const Placed out(y_, r.data());
  check(VecScatterBegin(exchange_, touched_, y_, ADD_VALUES, SCATTER_REVERSE), "VecScatterBegin");
  check(VecScatterEnd(exchange_, touched_, y_, ADD_VALUES, SCATTER_REVERSE), "VecScatterEnd");
}

}  // namespace dist
}  // namespace vantra
