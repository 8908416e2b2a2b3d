/*
 * Gives each process its contiguous block of rows of A and b, by one of two routes. With a
 * generator text, each process builds its own rows and no data is exchanged. Otherwise the first
 * process reads everything, broadcasts the sizes with a success flag, then scatters row lengths,
 * b, columns and values. Both routes cut the rows with block_start. The MPI calls are collective,
 * so the processes must reach them in the same order.
 */
#include "tools/vantra-solve-mpi/distribute.h"

#include <climits>
#include <cstdint>

#include "tools/generate/generated_problem.h"
#include "tools/vantra-solve/matrix_input.h"
#include "tools/vantra-solve/mm_reader.h"
#include "tools/vantra-solve/solve_input.h"

namespace vantra_solve_mpi {
namespace {

// What the first process sends the others: the sizes, then its row blocks.
struct Header {
  long long m = 0, n = 0;
  // Stays 0 unless the read succeeded. The others leave on it before the scatters, which the first
  // process would never join after a failed read.
  int ok = 0;
};

// The problem as the first process reads it: A's rows and b.
struct WholeProblem {
  // Filled on the first process only. Elsewhere it stays empty, which is allowed because
  // MPI_Scatterv ignores the send buffer off the root.
  vantra_solve::SparseRows a;
  std::vector<double> b;
  std::string b_source;
};

bool read_on_first(const Options& o, WholeProblem* in, std::string* title, std::string* error) {
  Problem problem;
  if (!vantra_solve::load_matrix(o.matrix_path, problem, *error)) return false;
  vantra_solve::DenseMatrix rhs;
  if (!o.rhs_path.empty()) {
    if (!vantra_solve::read_mm_dense_file(o.rhs_path, rhs, *error)) return false;
    // For a 5 x 3 matrix a 5 x 1 file passes, while 1 x 5 and 5 x 2 are refused.
    if (rhs.cols != 1 || rhs.rows != problem.m) {
      *error = o.rhs_path + ": b must be " + std::to_string(problem.m) + " x 1, not " +
               std::to_string(rhs.rows) + " x " + std::to_string(rhs.cols);
      return false;
    }
  }
  in->a = vantra_solve::to_sparse_rows(problem);
  vantra_solve::RightHandSide given =
      vantra_solve::right_hand_side(problem, in->a, o.rhs_path.empty() ? nullptr : &rhs);
  // The scatter of b reads up to entry m - 1, so a shorter vector would be read past its end.
  if (static_cast<long long>(given.b.size()) != problem.m) {
    *error = o.matrix_path + ": the file's right-hand side is not " + std::to_string(problem.m) +
             " x 1";
    return false;
  }
  in->b = std::move(given.b);
  in->b_source = std::move(given.source);
  *title = problem.title;
  return true;
}

}  // namespace

// The first m % size blocks get one extra row. For m = 10 and size = 4, q = 2 and r = 2, so the
// blocks start at 0, 3, 6, 8. A rank equal to size is valid and gives m, the end of the last
// block. With m < size the last blocks are empty.
long long block_start(long long m, int rank, int size) {
  const long long q = m / size, r = m % size;
  return rank * q + (rank < r ? rank : r);
}

bool distribute_problem(const Options& o, MPI_Comm comm, LocalProblem* out, std::string* error) {
  int rank = 0, size = 1;
  MPI_Comm_rank(comm, &rank);
  MPI_Comm_size(comm, &size);
  if (!o.generate.empty()) {
    vantra_generate::Generator gen;
    // Given the same options everywhere, this fails or succeeds alike on each process, so no flag
    // has to be exchanged.
    if (!vantra_generate::parse_kind(o.generate, &gen, error)) return false;
    const long long r0 = block_start(gen.m, rank, size), r1 = block_start(gen.m, rank + 1, size);
    vantra_generate::RowBlock block;
    vantra_generate::generate_rows(gen, r0, r1, &block);
    out->rows.m = gen.m;
    out->rows.n = gen.n;
    out->rows.ptr = std::move(block.ptr);
    out->rows.col = std::move(block.col);
    out->rows.val = std::move(block.val);
    out->b = std::move(block.b);
    out->title = vantra_generate::describe(gen);
    out->b_source = "generator";
    return true;
  }

  // The first process reads; the others learn whether it could.
  WholeProblem in;
  Header h;
  if (rank == 0) {
    h.ok = read_on_first(o, &in, &out->title, error) ? 1 : 0;
    h.m = in.a.m;
    h.n = in.a.n;
    out->b_source = in.b_source;
  }
  // Runs after a failed read too, otherwise the other processes would wait here forever.
  MPI_Bcast(&h, static_cast<int>(sizeof h), MPI_BYTE, 0, comm);
  if (h.ok == 0) return false;
  out->rows.m = h.m;
  out->rows.n = h.n;

  // Every block's rows, entries and offsets, from the first process's rows.
  const long long r0 = block_start(h.m, rank, size), r1 = block_start(h.m, rank + 1, size);
  const int mloc = static_cast<int>(r1 - r0);
  std::vector<int> row_counts(static_cast<std::size_t>(size)), row_offsets(row_counts),
      nz_counts(row_counts), nz_offsets(row_counts);
  // Row counts follow from m alone, but entry counts need ptr, which only the first process has.
  // With ptr = {0, 2, 3, 6, 7} and two processes, the counts are 3 and 4 and the offsets 0 and 3.
  for (int p = 0; p < size; ++p) {
    const long long a = block_start(h.m, p, size), b = block_start(h.m, p + 1, size);
    row_counts[p] = static_cast<int>(b - a);
    row_offsets[p] = static_cast<int>(a);
    if (rank == 0) {
      const long long nz = in.a.ptr[static_cast<std::size_t>(b)] - in.a.ptr[static_cast<std::size_t>(a)];
      nz_counts[p] = static_cast<int>(nz);
      nz_offsets[p] = static_cast<int>(in.a.ptr[static_cast<std::size_t>(a)]);
    }
  }
  // (The first process's SparseRows holds at most INT_MAX entries.)
  MPI_Bcast(nz_counts.data(), size, MPI_INT, 0, comm);
  MPI_Bcast(nz_offsets.data(), size, MPI_INT, 0, comm);
  const int nzloc = nz_counts[rank];
  // Row lengths are sent instead of offsets because they do not depend on where a block starts.
  std::vector<long long> lengths(static_cast<std::size_t>(mloc));
  std::vector<long long> all_lengths;
  if (rank == 0) {
    all_lengths.resize(static_cast<std::size_t>(h.m));
    for (long long i = 0; i < h.m; ++i)
      all_lengths[static_cast<std::size_t>(i)] = in.a.ptr[static_cast<std::size_t>(i) + 1] - in.a.ptr[static_cast<std::size_t>(i)];
  }
  MPI_Scatterv(all_lengths.data(), row_counts.data(), row_offsets.data(), MPI_LONG_LONG,
               lengths.data(), mloc, MPI_LONG_LONG, 0, comm);
  out->b.resize(static_cast<std::size_t>(mloc));
  MPI_Scatterv(in.b.data(), row_counts.data(), row_offsets.data(), MPI_DOUBLE, out->b.data(), mloc,
               MPI_DOUBLE, 0, comm);
  out->rows.col.resize(static_cast<std::size_t>(nzloc));
  out->rows.val.resize(static_cast<std::size_t>(nzloc));
  MPI_Scatterv(in.a.col.data(), nz_counts.data(), nz_offsets.data(), MPI_INT, out->rows.col.data(),
               nzloc, MPI_INT, 0, comm);
  MPI_Scatterv(in.a.val.data(), nz_counts.data(), nz_offsets.data(), MPI_DOUBLE,
               out->rows.val.data(), nzloc, MPI_DOUBLE, 0, comm);
  // Rebuilds offsets local to the block: lengths {3, 1} give ptr = {0, 3, 4}. Column indices stay
  // global.
  out->rows.ptr.assign(1, 0);
  for (long long len : lengths) out->rows.ptr.push_back(out->rows.ptr.back() + len);
  return true;
}

}  // namespace vantra_solve_mpi
