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
  check(MatCreateMPIAIJWithArrays(comm, mloc_, PETSC_DECIDE, static_cast<PetscInt>(m_),
                                  static_cast<PetscInt>(n_), ptr.data(), col.data(),
                                  rows.val.data(), &A_),
        "MatCreateMPIAIJWithArrays");
  PetscInt a = 0, b = 0;
  check(MatGetOwnershipRange(A_, &a, &b), "MatGetOwnershipRange");
  r0_ = a;
  check(MatGetOwnershipRangeColumn(A_, &a, &b), "MatGetOwnershipRangeColumn");
  c0_ = a;
  nloc_ = static_cast<int>(b - a);
  if (max_all(nloc_ < 1 ? 1LL : 0LL) > 0)
    throw std::invalid_argument("every process needs at least one column of A: use fewer processes");
  check(MatCreateVecs(A_, &x_, &y_), "MatCreateVecs");

  own_rows_ = CompRow_Mat_double(mloc_, static_cast<int>(n_), static_cast<int>(nnz_loc),
                                 rows.val.data(), std::vector<int>(rows.ptr.begin(), rows.ptr.end()).data(),
                                 rows.col.data(), 0);
  frobenius_ = frobenius_of(rows.val);

  // This process's columns in all rows: its rows of A^T.
  Mat At = nullptr;
  check(MatTranspose(A_, MAT_INITIAL_MATRIX, &At), "MatTranspose");
  std::vector<int> col_ptr(static_cast<std::size_t>(nloc_) + 1, 0);
  std::vector<PetscInt> grow;  // global row of each entry, column by column
  std::vector<double> cval;
  for (int j = 0; j < nloc_; ++j) {
    PetscInt count = 0;
    const PetscInt* idx = nullptr;
    const PetscScalar* v = nullptr;
    check(MatGetRow(At, static_cast<PetscInt>(c0_ + j), &count, &idx, &v), "MatGetRow");
    // Rows ascending within the column, as the single-process columns hold them.
    std::vector<std::pair<PetscInt, double>> e(static_cast<std::size_t>(count));
    for (PetscInt k = 0; k < count; ++k) e[static_cast<std::size_t>(k)] = {idx[k], v[k]};
    check(MatRestoreRow(At, static_cast<PetscInt>(c0_ + j), &count, &idx, &v), "MatRestoreRow");
    std::stable_sort(e.begin(), e.end(),
                     [](const std::pair<PetscInt, double>& p, const std::pair<PetscInt, double>& q) {
                       return p.first < q.first;
                     });
    for (const auto& p : e) {
      grow.push_back(p.first);
      cval.push_back(p.second);
    }
    col_ptr[static_cast<std::size_t>(j) + 1] = static_cast<int>(
        std::min<std::size_t>(grow.size(), static_cast<std::size_t>(kIndexLimit)));
  }
  MatDestroy(&At);
  if (max_all(static_cast<long long>(grow.size())) > kIndexLimit)
    throw std::invalid_argument("a column block is too large for 32-bit indices");

  // The touched rows, renumbered in increasing order.
  std::vector<PetscInt> touched(grow);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  std::vector<int> lrow(grow.size());
  for (std::size_t k = 0; k < grow.size(); ++k)
    lrow[k] = static_cast<int>(std::lower_bound(touched.begin(), touched.end(), grow[k]) - touched.begin());
  const int nt = static_cast<int>(touched.size());
  block_cols_ = CompCol_Mat_double(nt, nloc_, static_cast<int>(grow.size()), cval.data(), lrow.data(),
                                   col_ptr.data(), 0);
  block_rows_ = CompRow_Mat_double(block_cols_);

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
