// The factor of the scaled normal matrix (normal_factor.h) made on a thread
// of its own while the solve goes on. A later try of the solve asks what it
// would have found had it made the factor itself (an analysis within its
// search limit, a factorisation within its work limit) and waits only for
// that; the answers are those of NormalFactor, so the solve takes the same
// steps with and without the helper.
#ifndef VANTRA_LSQ_FACTOR_HELPER_H
#define VANTRA_LSQ_FACTOR_HELPER_H

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "lsq/normal_factor.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace lsq {

class FactorHelper {
 public:
  // Starts NormalFactor::analyse(R, C, columns, s, limits) and then finish.
  // R, C and s must stay as they are until the helper is destroyed.
  FactorHelper(const CompRow_Mat_double& R, const CompCol_Mat_double& C, bool columns,
               const std::vector<double>& s, const FactorLimits& limits);
  // Starts finish on a factor analysed already.
  explicit FactorHelper(NormalFactor&& analysed);
  // Stops the work where it is and waits for the thread.
  ~FactorHelper();
  FactorHelper(const FactorHelper&) = delete;
  FactorHelper& operator=(const FactorHelper&) = delete;

  // True when the analysis is made and its search work is within
  // search_limit; waits until that is known (the search's work so far may
  // already tell it is not). search_work() and numeric_work() are known
  // after true.
  bool analysed_within(double search_limit);
  // True when the analysis is made, within a limit or not: search_work()
  // and numeric_work() are then known. Does not wait.
  bool measured() const;
  double search_work() const { return search_work_; }
  double numeric_work() const { return numeric_work_; }
  // Waits for the factorisation: true with the factor moved to *out.
  bool take(NormalFactor* out);
  // No larger limit would make the factor (NormalFactor::refused), once
  // analysed_within or take has returned false.
  bool refused() const;

 private:
  // The thread's work; solver_cpu is the processor of the thread that made
  // it (-1: unknown).
  void run(const CompRow_Mat_double* R, const CompCol_Mat_double* C, bool columns,
           const std::vector<double>* s, FactorLimits limits, int solver_cpu);
  // Rethrows what the thread threw (std::bad_alloc).
  void rethrow();

  NormalFactor factor_;
  std::atomic<bool> stop_{false};
  std::atomic<double> progress_{0.0};  // a lower bound of the search's work
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool analysis_done_ = false;  // under mutex_
  bool analysed_ = false;
  bool done_ = false;
  bool made_ = false;
  std::exception_ptr error_;
  double search_work_ = 0.0;
  double numeric_work_ = 0.0;
  bool refused_ = false;
  std::thread thread_;
};

}  // namespace lsq
}  // namespace vantra

#endif
