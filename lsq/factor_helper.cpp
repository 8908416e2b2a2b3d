// The helper thread that makes the factor while the solve goes on.
#include "lsq/factor_helper.h"

#include <chrono>
#include <utility>

#include "common/team_placement.h"

namespace vantra {
namespace lsq {

// Runs a factor's analysis and factorisation on a background thread and hands the result to the
// solve. run() works on factor_ without the lock and publishes each stage's outcome under mutex_,
// then signals changed_. The solve waits in analysed_within() for the first stage and in take()
// for the second; an exception from the thread is kept in error_ and thrown again in the waiting
// caller.
FactorHelper::FactorHelper(const CompRow_Mat_double& R, const CompCol_Mat_double& C, bool columns,
                           const std::vector<double>& s, const FactorLimits& limits) {
  FactorLimits own = limits;
  // Replaces the caller's stop flag in the copy, so the destructor's stop_ is what ends the
  // analysis.
  own.stop = &stop_;
  own.progress = &progress_;
  thread_ = std::thread(&FactorHelper::run, this, &R, &C, columns, &s, own, current_processor());
}

FactorHelper::FactorHelper(NormalFactor&& analysed) : factor_(std::move(analysed)) {
  analysis_done_ = true;
  analysed_ = factor_.analysed();
  search_work_ = factor_.search_work();
  numeric_work_ = factor_.numeric_work();
  progress_.store(search_work_);
  thread_ = std::thread(&FactorHelper::run, this, nullptr, nullptr, false, nullptr, FactorLimits{},
                        current_processor());
}

FactorHelper::~FactorHelper() {
  // Set before the join, which would otherwise last until the whole factorisation is done.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void FactorHelper::run(const CompRow_Mat_double* R, const CompCol_Mat_double* C, bool columns,
                       const std::vector<double>* s, FactorLimits limits, int solver_cpu) {
  // Off the solve's processor first: the solve's steps go on there.
  leave_processor(solver_cpu);
  try {
    if (R != nullptr) {
      const bool ok = factor_.analyse(*R, *C, columns, *s, limits);
      std::lock_guard<std::mutex> lock(mutex_);
      analysis_done_ = true;
      analysed_ = ok;
      search_work_ = factor_.search_work();
      numeric_work_ = factor_.numeric_work();
      refused_ = !ok && factor_.refused();
    }
    changed_.notify_all();
    // Read without the lock: once the thread runs, nothing else writes analysed_.
    if (!analysed_) return;
    const bool made = factor_.finish(&stop_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      made_ = made;
      refused_ = !made && factor_.refused();
    }
    changed_.notify_all();
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      error_ = std::current_exception();
      // Both flags are set whichever stage threw, so neither waiting method is left hanging.
      analysis_done_ = true;
      done_ = true;
    }
    changed_.notify_all();
  }
}

bool FactorHelper::measured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return analysis_done_ && analysed_ && !error_;
}

bool FactorHelper::refused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

void FactorHelper::rethrow() {
  if (error_) std::rethrow_exception(error_);
}

bool FactorHelper::analysed_within(double search_limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The search raises progress_ as it goes without a word: it is looked at
  // again every 50 us.
  while (!analysis_done_) {
    // With a limit of 100 and progress at 120 the answer is already false, though the search goes
    // on and a later call with 200 may still get true.
    if (progress_.load(std::memory_order_relaxed) > search_limit) return false;
    changed_.wait_for(lock, std::chrono::microseconds(50));
  }
  rethrow();
  return analysed_ && search_work_ <= search_limit;
}

bool FactorHelper::take(NormalFactor* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A failed analysis ends run() without setting done_, so the second condition is needed to wake
  // here.
  changed_.wait(lock, [this] { return done_ || (analysis_done_ && !analysed_); });
  rethrow();
  if (!made_) return false;
  *out = std::move(factor_);
  return true;
}

}  // namespace lsq
}  // namespace vantra
