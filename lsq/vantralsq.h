// vantralsq: min ||b - A x||_2 with the method and its parameters chosen from
// A (and the first right-hand side), for any shape of A:
//   m >= n  BA-GMRES preconditioned by NR-SOR inner iterations, the number
//           of sweeps nin and ω fixed for a two-colour sweep order, else nin
//           from a cost model and ω by trial sweeps (nrsor-ba), or
//           BA-GMRES with column scaling B = D^-2 A^T when that pays
//           (scaled-ba: small problems, or sweeps that hardly reduce);
//   m <  n  AB-GMRES with row scaling B = A^T D_r^-2 (scaled-ab);
// restarted with a length chosen from the memory budget and from the cost of
// the Gram-Schmidt steps against that of the products. The rules are those of
// plan.cpp and doc/lsq.md. The solve is judged as the templates judge it
// (solvers/gmresba.h, solvers/gmresab.h): on the true measures of x.
#ifndef VANTRA_LSQ_VANTRALSQ_H
#define VANTRA_LSQ_VANTRALSQ_H

#include <cmath>
#include <vector>

#include "lsq/colouring.h"
#include "lsq/lsq_operator.h"
#include "solvers/solve_report.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace lsq {

struct LsqOptions {
  double tol = 1e-6;
  long long maxit = -1;       // iteration limit; < 0: max(min(m, n), 100)
  double memory_limit = 0.0;  // bytes for the Krylov basis and H; <= 0: an eighth of
                              // the physical memory, between 64 MiB and 2 GiB (the
                              // shared solve passes half of its budget's rest)
  int threads = 0;            // threads of the NR-SOR sweeps; 0: vantra::thread_count()
};

enum class LsqMethod { None, NrsorBA, ScaledBA, ScaledAB };

// "none" (no row or no column), "nrsor-ba", "scaled-ba", "scaled-ab".
const char* method_word(LsqMethod method);

// What was chosen.
struct LsqPlan {
  LsqMethod method = LsqMethod::None;
  double omega = 0.0;    // NR-SOR relaxation (nrsor-ba only)
  int nin = 0;           // NR-SOR sweeps per application of B (nrsor-ba only)
  int restart = 0;       // restart length
  int maxit = 0;         // iteration limit
  int colours = 0;       // colours of the sweep order; 0: natural column order
  double setup_seconds = 0.0;  // colouring, norms and trial sweeps
};

// The choice rules' thresholds (documented in doc/lsq.md).
constexpr int kSmallEntries = 20000;        // fewer stored entries: scaled-ba
constexpr double kWeakReduction = 0.95;     // trial reduction above it: scaled-ba
constexpr int kColourMinColumns = 4096;     // fewer columns: natural order
constexpr int kColourMinPerColour = 64;     // fewer columns per colour: natural order
constexpr long long kColourWorkPerEntry = 32;  // colouring work above 32 nnz: natural
constexpr int kMinRestart = 100;
constexpr double kFullBasisBytes = 32.0 * 1024 * 1024;  // the basis a short vector may always have
constexpr double kGramSchmidtShare = 4.0;  // Gram-Schmidt at most 4x the products

class LsqSolver {
 public:
  // Plans the solves with A (m x n, compressed rows; kept by reference, so it
  // must outlive the solver); b (m entries) is the vector the trial sweeps run
  // on. Throws std::bad_alloc when memory runs out.
  LsqSolver(const CompRow_Mat_double& A, const MV_Vector_double& b, const LsqOptions& options);
  LsqSolver(const LsqSolver&) = delete;
  LsqSolver& operator=(const LsqSolver&) = delete;

  // What was chosen. For nrsor-ba, NR-SOR's part (omega, nin, colours, its
  // restart) is filled by the first solve whose pilot does not converge, and
  // the method may then become scaled-ba; until then omega, nin and colours
  // are 0 and the restart is that of the pilot's map.
  const LsqPlan& plan() const { return plan_; }
  // A in the forms of the solver (threaded products, each entry summed in
  // stored order).
  const LsqOperator& op() const { return A_; }

  // Solves for b from x (x0 on entry). Returns 0 when converged, 1 otherwise;
  // iterations receives the steps taken (the templates' count for a single
  // stage), estimate the last measure, report the outcome and the history of
  // every stage in order, *used (when not null) the method that produced x:
  // for nrsor-ba, the winner of the pilots (solver.cpp).
  int solve(const MV_Vector_double& b, MV_Vector_double& x, int& iterations, double& estimate,
            SolveReport& report, LsqMethod* used = nullptr) const;

 private:
  // One stage with `method`, restart length `restart`, limit `iterations`.
  int run(LsqMethod method, const MV_Vector_double& b, MV_Vector_double& x, int restart,
          int& iterations, double& estimate, SolveReport& report) const;
  // The NR-SOR part of the plan (sweep order, trial sweeps, nin, ω, restart),
  // made once, when the first pilot does not converge; it may turn the plan
  // into scaled-ba.
  void plan_nrsor() const;
  // The restart length of `method` (doc/lsq.md, rule 5).
  int restart_for(LsqMethod method) const;

  LsqOperator A_;
  LsqOptions options_;
  std::vector<double> column_scale_;  // 1 / ||a_j||
  std::vector<double> row_scale_;     // 1 / ||row_i||
  // Filled by plan_nrsor when a solve first needs it.
  mutable MV_Vector_double b_trial_;  // the vector of the trial sweeps
  mutable bool nrsor_pending_ = false;
  mutable ColumnColouring colouring_;
  mutable bool coloured_ = false;
  mutable LsqPlan plan_;
};

// The number of inner sweeps: the rest of an outer step, `overhead`, in
// units of one sweep, rounded and kept in 1 .. kMaxInnerSweeps. When GMRES
// over B A needs about sqrt(κ(B A)) steps and nin sweeps divide κ by about
// nin, the work (nin + overhead) sqrt(1 / nin) is least at nin = overhead.
constexpr int kMaxInnerSweeps = 8;
int inner_sweeps_for(double overhead);

// A sweep order of one or two colours (no two columns of a colour share a
// row) makes the scaled normal matrix 2-cyclic and, swept colour by colour,
// consistently ordered. SOR's rate then improves fast with ω towards 2, and
// near its best ω the sweeps GMRES needs hardly depend on nin: more sweeps
// per step mean fewer steps and less Gram-Schmidt. Such a plan takes
// kTwoColourOmega and kTwoColourSweeps without trial sweeps (the trials
// look at the first few sweeps from z = 0, where ω near 1 always does best).
constexpr double kTwoColourOmega = 1.8;
constexpr int kTwoColourSweeps = 12;
inline bool two_colour_order(int colours) { return colours == 1 || colours == 2; }

// Trial sweeps: for ω in {1.0, 1.2, 1.4, 1.6, 1.8}, nin NR-SOR sweeps on
// min ||u - A z|| from z = 0; the ω of least ρ = ||A^T (u - A z)|| / ||A^T u||
// wins (the first one on a tie). reduction = its ρ (1 when A^T u = 0).
struct SorTrial {
  double omega = 1.0;
  int nin = 1;
  double reduction = 1.0;
};
// The choice among the trials: reduction(omega) gives ρ after the trial
// sweeps with omega; the least ρ wins, the first ω on a tie, and a non-finite
// ρ never wins (reduction stays 1 when none is finite).
template <class Reduction>
SorTrial choose_omega(int nin, Reduction reduction) {
  static const double kOmegas[] = {1.0, 1.2, 1.4, 1.6, 1.8};
  SorTrial best;
  best.nin = nin;
  bool first = true;
  for (double omega : kOmegas) {
    const double rho = reduction(omega);
    if (std::isfinite(rho) && (first || rho < best.reduction)) {
      best.omega = omega;
      best.reduction = rho;
      first = false;
    }
  }
  return best;
}
SorTrial tune_nrsor(const LsqOperator& A, const std::vector<double>& column_scale,
                    const ColumnColouring* colouring, const MV_Vector_double& u, int nin,
                    int threads);

// Largest restart length r whose basis ((r + 1) vectors of `len` doubles) and
// Hessenberg matrix ((r + 1) x r doubles) fit `bytes`; at least 1.
long long restart_for_memory(double bytes, long long len);

// The plan's part that A's shape and size decide: the iteration limit
// (maxit >= 0 as given, capped to the int range, else max(min(m, n), 100))
// and the method: none without rows or columns, scaled-ab when wide,
// scaled-ba below kSmallEntries entries, else nrsor-ba (NR-SOR's part is
// planned when a solve first needs it).
LsqPlan first_plan(long long m, long long n, long long nnz, long long maxit);

// The multicolour sweep order of the columns when it pays (colouring work at
// most kColourWorkPerEntry nnz, and one or two colours, or at least
// kColourMinColumns columns and kColourMinPerColour columns per colour), else
// no colouring.
ColumnColouring colouring_that_pays(const CompRow_Mat_double& R, const CompCol_Mat_double& C);

// The restart length for `method` (nin sweeps for nrsor-ba): Gram-Schmidt at
// most kGramSchmidtShare times the products of a step on nnz entries, at
// least kMinRestart and at least what kFullBasisBytes hold (at most len);
// then within the memory budget (memory_limit <= 0: the
// default) for basis vectors of block_len entries (the longest block a
// process holds; len itself for one process), len and maxit; at least 1.
int restart_length(LsqMethod method, long long nnz, int nin, long long len, long long block_len,
                   double memory_limit, int maxit);

// The default memory budget (LsqOptions::memory_limit <= 0).
double default_memory_budget();

}  // namespace lsq
}  // namespace vantra

#endif
