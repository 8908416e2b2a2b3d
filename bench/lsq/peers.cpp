// The peers: a column-scaled CGLS (Eigen's least-squares conjugate gradient
// with its diagonal preconditioner, one core) and a sparse QR direct solver
// (SuiteSparseQR, with the BLAS and threads its libraries use). Each is
// compiled when found at configuration time.
#include <algorithm>
#include <memory>

#include "bench/lsq/solvers.h"

#ifdef LSQ_BENCH_EIGEN
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>
#endif
#ifdef LSQ_BENCH_SPQR
#include <SuiteSparseQR.hpp>
#endif

namespace lsq_bench {

// Adapts two library solvers to the benchmark's common signature. Each prepare function copies the
// problem into the library's own storage and returns a closure sharing ownership of that copy, so
// a solve can be repeated and does not need the Problem to stay alive. Conversion thus stays out
// of the timed part, while computing the preconditioner or the factorization falls inside it.
// all_solvers puts these peers ahead of the commands.
std::vector<Solver> command_solvers();

namespace {

// A fixed bound of 100000 whatever the problem; the direct solver ignores it.
long long no_cap(const Problem& p) { return 100000; }

#ifdef LSQ_BENCH_EIGEN
// Stops on ||A^T r|| <= tol ||A^T b||, the benchmark's own measure.
using EigenMat = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

Solver::Solve eigen_lscg(const Problem& p) {
  std::vector<Eigen::Triplet<double>> t;
  t.reserve(p.col.size());
  for (int i = 0; i < p.m; ++i)
    for (std::int64_t q = p.ptr[i]; q < p.ptr[i + 1]; ++q) t.emplace_back(i, p.col[q], p.val[q]);
  auto A = std::make_shared<EigenMat>(p.m, p.n);
  A->setFromTriplets(t.begin(), t.end());
  auto b = std::make_shared<Eigen::VectorXd>(Eigen::Map<const Eigen::VectorXd>(p.b.data(), p.m));
  return [A, b](double tol, long long cap) {
    Eigen::LeastSquaresConjugateGradient<EigenMat> cg;
    cg.setTolerance(tol);
    cg.setMaxIterations(static_cast<Eigen::Index>(cap));
    cg.compute(*A);
    const Eigen::VectorXd x = cg.solve(*b);
    Outcome o;
    o.x.assign(x.data(), x.data() + x.size());
    o.iterations = cg.iterations();
    return o;
  };
}
#endif

#ifdef LSQ_BENCH_SPQR
// A and b in CHOLMOD's form (64-bit compressed columns).
struct CholmodProblem {
  cholmod_common cc;
  cholmod_sparse* A = nullptr;
  cholmod_dense* B = nullptr;
  int n = 0;

  explicit CholmodProblem(const Problem& p) : n(p.n) {
    cholmod_l_start(&cc);
    // The arguments 1, 1, 0 declare the matrix sorted, packed and unsymmetric. The fill loop keeps
    // the first promise by visiting rows in ascending order.
    A = cholmod_l_allocate_sparse(p.m, p.n, p.col.size(), 1, 1, 0, CHOLMOD_REAL, &cc);
    B = cholmod_l_allocate_dense(p.m, 1, p.m, CHOLMOD_REAL, &cc);
    // A null pointer is left for the solve to report; the destructor still releases the other one.
    if (A == nullptr || B == nullptr) return;
    auto* cp = static_cast<SuiteSparse_long*>(A->p);
    auto* ri = static_cast<SuiteSparse_long*>(A->i);
    auto* ax = static_cast<double*>(A->x);
    // Column c is counted at cp[c + 1], then summed: columns holding 2, 0 and 3 entries give cp =
    // 0, 2, 2, 5. The copy in next advances as entries land, leaving cp intact.
    std::fill(cp, cp + p.n + 1, 0);
    for (int c : p.col) ++cp[c + 1];
    for (int j = 0; j < p.n; ++j) cp[j + 1] += cp[j];
    std::vector<SuiteSparse_long> next(cp, cp + p.n);
    for (int i = 0; i < p.m; ++i)
      for (std::int64_t q = p.ptr[i]; q < p.ptr[i + 1]; ++q) {
        const SuiteSparse_long at = next[static_cast<std::size_t>(p.col[q])]++;
        ri[at] = i;
        ax[at] = p.val[q];
      }
    std::copy(p.b.begin(), p.b.end(), static_cast<double*>(B->x));
  }
  ~CholmodProblem() {
    cholmod_l_free_sparse(&A, &cc);
    cholmod_l_free_dense(&B, &cc);
    // Must come last, since both frees work through cc.
    cholmod_l_finish(&cc);
  }
  CholmodProblem(const CholmodProblem&) = delete;
  CholmodProblem& operator=(const CholmodProblem&) = delete;
};

// The basic least-squares solution by a rank-revealing sparse QR.
Solver::Solve spqr(const Problem& p) {
  auto q = std::make_shared<CholmodProblem>(p);
  // Tolerance and cap do not apply; iterations keeps its default of -1.
  return [q](double, long long) {
    Outcome o;
    if (q->A == nullptr || q->B == nullptr) {
      o.failed = true;
      o.error = "out of memory";
      return o;
    }
    cholmod_dense* X =
        SuiteSparseQR<double>(SPQR_ORDERING_DEFAULT, SPQR_DEFAULT_TOL, q->A, q->B, &q->cc);
    if (X == nullptr) {
      o.failed = true;
      o.error = "SuiteSparseQR failed";
      return o;
    }
    const double* xv = static_cast<const double*>(X->x);
    o.x.assign(xv, xv + q->n);
    // X was allocated through cc, so it is released through it, once its values are copied out.
    cholmod_l_free_dense(&X, &q->cc);
    return o;
  };
}
#endif

}  // namespace

std::vector<Solver> all_solvers() {
  std::vector<Solver> s;
#ifdef LSQ_BENCH_EIGEN
  s.push_back({"eigen_lscg", true, eigen_lscg, no_cap});
#endif
#ifdef LSQ_BENCH_SPQR
  s.push_back({"spqr", true, spqr, no_cap});
#endif
  for (const Solver& c : command_solvers()) s.push_back(c);
  return s;
}

}  // namespace lsq_bench
