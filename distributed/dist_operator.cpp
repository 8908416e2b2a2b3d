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
  const double t1 = MPI_Wtime();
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

  // This process's columns in all rows: every process sends each of its
  // entries to the owner of the entry's column (one exchange), in the order
  // of its rows. Received in rank order, the entries of a column come in
  // increasing global row, as the single-process columns hold them. The
  // touched rows are numbered own rows first, then the other processes'
  // rows in increasing global order.
  std::vector<int> lrow, col_ptr;
  std::vector<double> cval;
  std::vector<PetscInt> touched;
  column_block(rows, &col_ptr, &lrow, &cval, &touched);

  const int nt = static_cast<int>(touched.size());
  block_cols_ = CompCol_Mat_double(nt, nloc_, static_cast<int>(lrow.size()), cval.data(), lrow.data(),
                                   col_ptr.data(), 0);

  IS from = nullptr;
  const int ghosts = nt - mloc_;
  check(ISCreateGeneral(PETSC_COMM_SELF, ghosts, touched.data() + mloc_, PETSC_COPY_VALUES, &from),
        "ISCreateGeneral");
  check(VecCreateSeq(PETSC_COMM_SELF, ghosts, &ghosts_), "VecCreateSeq");
  const PetscErrorCode code = VecScatterCreate(y_, from, ghosts_, nullptr, &exchange_);
  ISDestroy(&from);
  check(code, "VecScatterCreate");
  block_seconds_ = max_all(MPI_Wtime() - t1);
}

void DistOperator::column_block(const LocalRows& rows, std::vector<int>* col_ptr,
                                std::vector<int>* lrow, std::vector<double>* cval,
                                std::vector<PetscInt>* touched) const {
  const MPI_Comm comm = solve_comm();
  int size = 1, rank = 0;
  MPI_Comm_size(comm, &size);
  MPI_Comm_rank(comm, &rank);
  const PetscInt* ranges = nullptr;  // the column blocks, size + 1 bounds
  check(MatGetOwnershipRangesColumn(A_, &ranges), "MatGetOwnershipRangesColumn");
  auto owner = [&](int j) {
    return static_cast<int>(std::upper_bound(ranges, ranges + size + 1, static_cast<PetscInt>(j)) -
                            ranges) - 1;
  };
  struct Entry {
    int row;  // global
    int col;  // global
    double val;
  };
  MPI_Datatype entry_type;
  MPI_Type_contiguous(static_cast<int>(sizeof(Entry)), MPI_BYTE, &entry_type);
  MPI_Type_commit(&entry_type);

  // Entries for other processes go through the exchange; this process's own
  // are read in place from its rows.
  std::vector<int> send_counts(static_cast<std::size_t>(size), 0), recv_counts(send_counts);
  const std::size_t nz = rows.col.size();
  for (std::size_t k = 0; k < nz; ++k) {
    const int p = owner(rows.col[k]);
    if (p != rank) ++send_counts[static_cast<std::size_t>(p)];
  }
  std::vector<int> send_at(static_cast<std::size_t>(size) + 1, 0), recv_at(send_at);
  for (int p = 0; p < size; ++p) send_at[p + 1] = send_at[p] + send_counts[p];
  MPI_Alltoall(send_counts.data(), 1, MPI_INT, recv_counts.data(), 1, MPI_INT, comm);
  long long received = 0;
  for (int p = 0; p < size; ++p) received += recv_counts[p];
  const long long own = static_cast<long long>(nz) - send_at[size];
  if (max_all(received + own) > kIndexLimit) {
    MPI_Type_free(&entry_type);
    throw std::invalid_argument("a column block is too large for 32-bit indices");
  }
  for (int p = 0; p < size; ++p) recv_at[p + 1] = recv_at[p] + recv_counts[p];
  std::vector<Entry> got(static_cast<std::size_t>(received));
  {
    std::vector<Entry> sent(static_cast<std::size_t>(send_at[size]));
    std::vector<int> next(send_at.begin(), send_at.end() - 1);
    for (int i = 0; i < mloc_; ++i)
      for (long long k = rows.ptr[i]; k < rows.ptr[i + 1]; ++k) {
        const int j = rows.col[static_cast<std::size_t>(k)];
        const int p = owner(j);
        if (p == rank) continue;
        sent[static_cast<std::size_t>(next[static_cast<std::size_t>(p)]++)] =
            Entry{static_cast<int>(r0_ + i), j, rows.val[static_cast<std::size_t>(k)]};
      }
    MPI_Alltoallv(sent.data(), send_counts.data(), send_at.data(), entry_type, got.data(),
                  recv_counts.data(), recv_at.data(), entry_type, comm);
  }
  MPI_Type_free(&entry_type);

  // The entries of the block in rank order (own rows in place of this
  // process's turn), each as (local row, column - c0, value). Local row
  // numbers: own rows first; the others numbered as they come (rank order,
  // rows ascending within a sender: increasing global order).
  touched->resize(static_cast<std::size_t>(mloc_));
  for (int i = 0; i < mloc_; ++i) (*touched)[static_cast<std::size_t>(i)] = static_cast<PetscInt>(r0_ + i);
  std::vector<int> ghost(got.size());
  for (int p = 0; p < size; ++p) {
    long long last = -1;
    for (int k = recv_at[p]; k < recv_at[p + 1]; ++k) {
      const int row = got[static_cast<std::size_t>(k)].row;
      if (row != last) {
        touched->push_back(row);
        last = row;
      }
      ghost[static_cast<std::size_t>(k)] = static_cast<int>(touched->size()) - 1;
    }
  }
  const int c0 = static_cast<int>(c0_), c1 = static_cast<int>(c0_) + nloc_;
  auto visit = [&](auto&& take) {
    for (int p = 0; p < size; ++p) {
      if (p != rank) {
        for (int k = recv_at[p]; k < recv_at[p + 1]; ++k) {
          const Entry& e = got[static_cast<std::size_t>(k)];
          take(ghost[static_cast<std::size_t>(k)], e.col - c0, e.val);
        }
        continue;
      }
      for (int i = 0; i < mloc_; ++i)
        for (long long k = rows.ptr[i]; k < rows.ptr[i + 1]; ++k) {
          const int j = rows.col[static_cast<std::size_t>(k)];
          if (j >= c0 && j < c1) take(i, j - c0, rows.val[static_cast<std::size_t>(k)]);
        }
    }
  };
  // Compressed columns by a stable count.
  col_ptr->assign(static_cast<std::size_t>(nloc_) + 1, 0);
  visit([&](int, int j, double) { ++(*col_ptr)[static_cast<std::size_t>(j) + 1]; });
  for (int j = 0; j < nloc_; ++j) (*col_ptr)[static_cast<std::size_t>(j) + 1] += (*col_ptr)[static_cast<std::size_t>(j)];
  const std::size_t total = static_cast<std::size_t>((*col_ptr)[static_cast<std::size_t>(nloc_)]);
  lrow->resize(total);
  cval->resize(total);
  std::vector<int> next(col_ptr->begin(), col_ptr->end() - 1);
  visit([&](int i, int j, double v) {
    const int at = next[static_cast<std::size_t>(j)]++;
    (*lrow)[static_cast<std::size_t>(at)] = i;
    (*cval)[static_cast<std::size_t>(at)] = v;
  });
}

DistOperator::~DistOperator() {
  VecScatterDestroy(&exchange_);
  VecDestroy(&ghosts_);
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

void DistOperator::gather_ghosts(const double* own, double* ghosts) const {
  const Placed in(y_, own);
  const Placed out(ghosts_, ghosts);
  check(VecScatterBegin(exchange_, y_, ghosts_, INSERT_VALUES, SCATTER_FORWARD), "VecScatterBegin");
  check(VecScatterEnd(exchange_, y_, ghosts_, INSERT_VALUES, SCATTER_FORWARD), "VecScatterEnd");
}

void DistOperator::add_ghosts(const double* delta, double* own) const {
  const Placed in(ghosts_, delta);
  const Placed out(y_, own);
  check(VecScatterBegin(exchange_, ghosts_, y_, ADD_VALUES, SCATTER_REVERSE), "VecScatterBegin");
  check(VecScatterEnd(exchange_, ghosts_, y_, ADD_VALUES, SCATTER_REVERSE), "VecScatterEnd");
}

}  // namespace dist
}  // namespace vantra
