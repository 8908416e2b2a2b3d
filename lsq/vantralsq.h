// vantralsq: min ||b - A x||_2 with the method and its parameters chosen from
// A, for any shape of A:
//   m >= n  columns in two colours: a column-scaled BA-GMRES pilot
//           (B = D^-2 A^T), which is the answer when it converges
//           (scaled-ba); otherwise, from its iterate, BA-GMRES preconditioned
//           by NR-SOR inner iterations with ω and nin fixed (nrsor-ba);
//           any other columns: column-scaled CGLS (scaled-cgls) from x0;
//   m <  n  AB-GMRES with row scaling B = A^T D_r^-2 (scaled-ab); when m is
//           too long for the full basis of kFullBasisBytes, as a pilot, and
//           after one that does not converge plain CGLS from its iterate
//           (cgls), which stays in x0 + range(A^T) as AB-GMRES does;
// GMRES restarted with a length chosen from the memory budget and from the
// cost of the Gram-Schmidt steps against that of the products. The rules are
// those of plan.cpp and doc/lsq.md. The solve is judged as the templates
// judge it (solvers/gmresba.h, solvers/gmresab.h, solvers/cgls.h): on the
// true measures of x.
#ifndef VANTRA_LSQ_VANTRALSQ_H
#define VANTRA_LSQ_VANTRALSQ_H

#include <cmath>
#include <memory>
#include <vector>

#include "lsq/colouring.h"
#include "lsq/factor_helper.h"
#include "lsq/lsq_operator.h"
#include "lsq/normal_factor.h"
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

enum class LsqMethod {
  None,
  NrsorBA,
  ScaledBA,
  ScaledAB,
  AB,
  ScaledCGLS,
  Cgls,
  FactoredCGLS,
  FactoredAB
};

// "none" (no row or no column), "nrsor-ba", "scaled-ba", "scaled-ab", "ab"
// (plain AB-GMRES, B = A^T), "scaled-cgls", "cgls", "factored-cgls" (CGLS
// preconditioned by a sparse Cholesky factor of the column-scaled A^T A),
// "factored-ab" (AB-GMRES with B = A^T M, M from the factor of the
// row-scaled A A^T).
const char* method_word(LsqMethod method);

// What was chosen.
struct LsqPlan {
  LsqMethod method = LsqMethod::None;
  double omega = 0.0;    // NR-SOR relaxation (nrsor-ba only)
  int nin = 0;           // NR-SOR sweeps per application of B (nrsor-ba only)
  int restart = 0;       // restart length (0 for scaled-cgls and cgls: no basis)
  int maxit = 0;         // iteration limit
  int colours = 0;       // colours of the sweep order; 0: natural column order
  bool pilot = false;    // staged: a pilot first, the rest when it does not converge
  bool factor = false;   // factored-cgls or factored-ab may follow (kFactorPilot)
  double setup_seconds = 0.0;  // norms and colouring
};

// The choice rules' thresholds (documented in doc/lsq.md).
constexpr int kCglsLimitFactor = 4;         // scaled-cgls: 4 times the default limit
constexpr int kMinRestart = 100;
constexpr double kFullBasisBytes = 32.0 * 1024 * 1024;  // the basis a short vector may always have
constexpr double kGramSchmidtShare = 4.0;  // Gram-Schmidt at most 4x the products

// A tall A whose columns do not fall in two colours is solved by
// column-scaled CGLS, a wide one by AB-GMRES (and CGLS). When the solve has
// not converged after kFactorPilot steps and A has at most kFactorColumns
// columns (rows when wide), the Cholesky factor of D^-1 A^T A D^-1 (of
// D_r^-1 A A^T D_r^-1 when wide; a minimum-degree order, normal_factor.h) is
// tried, within limits made from the steps the solve would still need at
// its rate so far: the factor's entries at most kFactorEntries times A's,
// its search (forming G, at most a quarter, and the order's search) at most
// kFactorWork times A's entries per step left, and its factorisation (the
// sum of L's squared column counts, whose unit costs about a fifth of the
// search's) at most kFactorNumericWork times them. The rate underestimates
// what a hard problem needs, so the factor is tried again after
// kFactorLaterTry steps and kFactorRetry times as many each time (32, 64,
// 128, ...), with kFactorLaterWork and kFactorNumericWork times A's entries
// per step taken so far: each about the time of the steps before it, so the
// factor comes at the latest when the steps have cost about what it does,
// and a try that gives up costs at most about as much (most give up at once,
// on the products that form G). An order and pattern made by one try are
// kept for the later ones. When the process may use a second thread, A has
// at least kFactorHelperEntries entries and its products run on this
// thread, a try that does not make the factor leaves the rest to a helper
// thread (FactorHelper), once the search would be within the limit of the
// try at kFactorHelperAhead times the steps; the later tries ask it what
// they would have found, so the steps and x are the same bits with and
// without it (`bayer10`: the factor at step 256, 89 -> 29 ms to 1e-6).
// A wide A whose rows the factor finds dependent goes on without it (with
// B = A^T M, AB-GMRES would not keep to the least-squares solution of an
// inconsistent problem). A wide A whose residual is too long for the whole
// basis (a pilot, then CGLS) skips the first try: its CGLS speeds up as it
// goes, so the early rate foretells little (`gemat1`: 178 more steps at the
// rate of steps 16 to 32; it took 41). The first try at step 16 rather than
// 32 saves the ill-conditioned small problems 16 steps (`well1850` 1.64 ->
// 1.40 ms); at step 8 the rate foretold too little (`well1850`: a try that
// gave up, then 257 steps). The first try was once kept to 8 192 columns;
// its limits bound it as well for more (banded, ill-conditioned, 12 000
// columns: 47 -> 7.6 ms, 17 steps instead of 257; 200 000 x 50 000
// well-conditioned: its try gives up in 0.25 ms).
// With the factor, CGLS (factored-cgls) or AB-GMRES (factored-ab, which
// keeps x in x0 + range(A^T)) needs a few steps; one that stops short of
// the test (a column or row dropped as dependent that was not quite) leaves
// the rest to scaled-cgls (wide: the plan's AB-GMRES or CGLS).
constexpr int kFactorPilot = 16;
constexpr long long kFactorLaterTry = 32;
constexpr int kFactorColumns = 65536;
constexpr double kFactorEntries = 8.0;
// The bytes an entry of L stands for while the factor is made (L's index and
// value, G's, the order's lists and the pattern's work): the entries are
// also at most the memory budget over this.
constexpr double kFactorBytesPerEntry = 64.0;
constexpr double kFactorWork = 0.5;
constexpr int kFactorRetry = 2;
constexpr double kFactorLaterWork = 0.4;
constexpr double kFactorNumericWork = 2.0;
constexpr double kFactorHelperEntries = 16384.0;
constexpr double kFactorHelperAhead = 16.0;

class LsqSolver {
 public:
  // Plans the solves with A (m x n, compressed rows; kept by reference, so it
  // must outlive the solver). Throws std::bad_alloc when memory runs out.
  LsqSolver(const CompRow_Mat_double& A, const LsqOptions& options);
  LsqSolver(const LsqSolver&) = delete;
  LsqSolver& operator=(const LsqSolver&) = delete;

  // What was chosen. For a tall A whose columns fall in two colours the
  // method is nrsor-ba, which stands for the staged solve (the pilot, then
  // NR-SOR); omega, nin, colours and NR-SOR's restart are filled by the
  // first solve whose pilot does not converge; until then they are 0 and
  // the restart is that of the pilot's map. Any other tall A: scaled-cgls.
  // For a wide A it is scaled-ab, and cgls after a pilot that does not
  // converge.
  const LsqPlan& plan() const { return plan_; }
  // A in the forms of the solver (threaded products, each entry summed in
  // stored order).
  const LsqOperator& op() const { return A_; }

  // Solves for b from x (x0 on entry). Returns 0 when converged, 1 otherwise;
  // iterations receives the steps taken (the templates' count for a single
  // stage), estimate the last measure, report the outcome and the history of
  // every stage in order, *used (when not null) the method that produced x:
  // the pilot's scaled-ba or what followed it (staged_solve.h).
  int solve(const MV_Vector_double& b, MV_Vector_double& x, int& iterations, double& estimate,
            SolveReport& report, LsqMethod* used = nullptr) const;

 private:
  // One stage with `method`, restart length `restart`, limit `iterations`.
  int run(LsqMethod method, const MV_Vector_double& b, MV_Vector_double& x, int restart,
          int& iterations, double& estimate, SolveReport& report) const;
  // The part of the plan after the pilot (tall: nrsor-ba's omega, nin,
  // colours and restart; wide: cgls), made once, when the first pilot does
  // not converge.
  void plan_rest() const;
  // The restart length of `method` (doc/lsq.md, rule 4).
  int restart_for(LsqMethod method) const;
  // Tries the factor of factored-cgls (factored-ab) at the solve's step
  // `step`, `steps_left` being what it would still need at its rate so far
  // (the first try) and `step` itself the measure of the later ones; a try
  // within limits no larger than an earlier one's is not made again. True
  // when the factor is there.
  bool make_factor(long long step, double steps_left) const;
  // At the end of a solve: stops and ends the helper of make_factor, unless
  // the factor's measures are known (its L then serves a later solve).
  void end_factor_helper() const;

  LsqOperator A_;
  LsqOptions options_;
  bool wide_ = false;                  // m < n (the AB plans; factored-ab)
  std::vector<double> column_scale_;   // 1 / ||a_j||
  std::vector<double> row_scale_;      // 1 / ||row_i||
  std::vector<double> unit_rows_;      // plain AB-GMRES: m ones
  // Filled by plan_rest when a solve first needs it.
  mutable std::vector<double> column_weight_;  // scaled-cgls: 1 / ||a_j||^2; cgls: 1
  mutable bool rest_pending_ = false;
  mutable ColumnColouring colouring_;
  mutable bool coloured_ = false;
  mutable NormalFactor factor_;          // made, or analysed for a later try
  mutable bool factored_ = false;        // the factor is made
  mutable bool factor_refused_ = false;  // no try can make it
  mutable double factor_tried_ = 0.0;    // the largest search limit of a search made
  mutable double search_limit_ = 0.0;    // the largest search limit of a try
  mutable bool factor_known_ = false;    // the factor's measures are known:
  mutable double factor_search_ = 0.0;   // its search work
  mutable double factor_numeric_ = 0.0;  // and its factorisation's work
  mutable LsqPlan plan_;
  // Makes the factor for the later tries of a solve, when the process may
  // use another thread and the products run on this one; ended with the
  // solve unless the factor's measures are known.
  mutable std::unique_ptr<FactorHelper> helper_;
};

// A sweep order of one or two colours (no two columns of a colour share a
// row) makes the scaled normal matrix 2-cyclic and, swept colour by colour,
// consistently ordered. SOR's rate then improves fast with ω towards 2, and
// near its best ω the sweeps GMRES needs hardly depend on nin: more sweeps
// per step mean fewer steps and less Gram-Schmidt. Such a plan takes
// kTwoColourOmega and kTwoColourSweeps. Any other order goes on with
// column-scaled CGLS instead, which was faster than NR-SOR BA-GMRES (with ω
// and nin from trial sweeps) on every such problem measured, and than a
// column-scaled BA-GMRES pilot before it on the small and well-conditioned
// ones (doc/lsq.md); without a limit from the caller, its limit is
// kCglsLimitFactor times the default one (CG needs more, and cheaper, steps
// than GMRES).
constexpr double kTwoColourOmega = 1.8;
constexpr int kTwoColourSweeps = 12;

// The plan when CGLS runs (scaled-cgls for a tall A, cgls after a wide A's
// pilot that did not converge): `method`, restart 0 (no basis), and, when the caller
// set no limit (maxit < 0), kCglsLimitFactor times the default one (capped
// to the int range).
void switch_to_cgls(LsqPlan& plan, LsqMethod method, long long maxit);

// w_j = s_j^2 from the reciprocal column norms s_j (0 for an empty column).
std::vector<double> squared(const std::vector<double>& inv_norms);

// The steps of both back ends' plans: scaled-cgls from x0 without a pilot
// (returns CGLS's column weights, the squared reciprocal norms); cgls after a
// wide A's pilot (returns n unit weights); the two-colour NR-SOR parameters
// for a sweep order of `colours` colours.
std::vector<double> plan_scaled_cgls(LsqPlan& plan, long long maxit,
                                     const std::vector<double>& inv_norms);
std::vector<double> plan_cgls_after_pilot(LsqPlan& plan, long long maxit, int n);
void plan_two_colours(LsqPlan& plan, int colours);

// Largest restart length r whose basis ((r + 1) vectors of `len` doubles) and
// Hessenberg matrix ((r + 1) x r doubles) fit `bytes`; at least 1.
long long restart_for_memory(double bytes, long long len);

// The plan's part that A's shape decides: the iteration limit (maxit >= 0
// as given, capped to the int range, else max(min(m, n), 100)) and the
// method: none without rows or columns, scaled-ab when wide, else nrsor-ba
// (which the solver turns into scaled-cgls, without a pilot, when the
// columns do not fall in two colours); and whether the solve is staged
// (pilot): when tall, when wide only
// if the full basis of m-vectors does not fit kFullBasisBytes (full AB-GMRES
// on a short residual is cheap and meets tight tolerances that CGLS, losing
// orthogonality, takes thousands of steps for). What follows the pilot is
// planned when a solve first needs it.
LsqPlan first_plan(long long m, long long n, long long maxit);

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
