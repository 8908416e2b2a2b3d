// The seven commands run through the in-process host with their report, and
// the check of what a solve claims against the measures recomputed from its
// x: a converged status backed by its measure, no x worse than x = 0, the
// warning exactly with a status that is not a converged one.
#ifndef VANTRA_TESTS_SOLVERS_COMMAND_RUNS_H
#define VANTRA_TESTS_SOLVERS_COMMAND_RUNS_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/support/triplets.h"

namespace command_runs {

namespace sim = host::sim;
using vantra_test::host_sparse;
using vantra_test::Triplets;

struct Command {
  int row;
  const char* name;
  int own_args;  // arguments between b and the solver controls
  bool ab;
};
inline const Command kCommands[] = {
    {1, "vantra_gmresba", 0, false},     {2, "vantra_gmresab", 0, true},
    {3, "vantra_rifgmresba", 1, false},  {4, "vantra_rifgmresab", 1, true},
    {5, "vantra_grevgmresba", 2, false}, {6, "vantra_grevgmresab", 2, true},
    {7, "vantra_nrsorgmresba", 2, false}};

// Measures recomputed here are formed in another order than the solvers'
// own; a converged measure may exceed tol by this factor.
constexpr double kRounding = 1.0 + 1e-6;

struct Solve {
  bool failed = false;
  int code = 0;
  std::string error;
  std::vector<double> x;
  double iterations = 0;
  std::string status, message, console;
  double info_relres = 0, info_nrel = 0, info_iterations = 0;
  std::size_t history = 0;
};

// Runs a command with 4 results; `own` are its own arguments ([] when absent)
// and tol the last argument (default when negative).
inline Solve run(const Command& c, const Triplets& A, const std::vector<double>& b,
                 double tol = -1, std::vector<double> own = {}) {
  std::vector<sim::Variable> in{host_sparse(A), sim::dense(A.m, 1, b)};
  for (int k = 0; k < c.own_args; ++k)
    in.push_back(k < static_cast<int>(own.size()) ? sim::scalar(own[k]) : sim::empty_matrix());
  if (tol >= 0) {
    if (c.row != 7) in.push_back(sim::empty_matrix());  // restart
    in.push_back(sim::empty_matrix());                  // limit
    in.push_back(sim::scalar(tol));
  }
  sim::reset();
  sim::set_inputs(in);
  const sim::CallResult r = sim::call(c.row, 4);
  Solve s;
  s.failed = r.failed;
  s.code = r.error_code;
  s.error = r.error_message;
  s.console = r.console;
  if (r.failed || r.outputs.size() != 4) return s;
  s.x = r.outputs[0].values;
  s.iterations = r.outputs[1].values.at(0);
  const sim::Variable& info = r.outputs[3];
  s.status = info.field("status")->text;
  s.message = info.field("message")->text;
  s.info_relres = info.field("relres")->values.at(0);
  s.info_nrel = info.field("nrel")->values.at(0);
  s.info_iterations = info.field("iterations")->values.at(0);
  s.history = info.field("history")->values.size();
  return s;
}

inline bool converged(const std::string& status) {
  return status == "converged" || status == "least_squares";
}

// relres and nrel of x, by sparse products (1.0 replaces a zero denominator).
struct Measures {
  double relres, nrel;
};
inline Measures measures(const Triplets& A, const std::vector<double>& x,
                         const std::vector<double>& b) {
  std::vector<double> r = vantra_test::multiply(A, x);
  for (int i = 0; i < A.m; ++i) r[i] = b[i] - r[i];
  auto scale = [](double v) { return v == 0.0 ? 1.0 : v; };
  return {vantra_test::norm2(r) / scale(vantra_test::norm2(b)),
          vantra_test::norm2(vantra_test::trans_multiply(A, r)) /
              scale(vantra_test::norm2(vantra_test::trans_multiply(A, b)))};
}

// The claims of one solve against the recomputed measures.
inline void expect_honest(const Command& c, const Triplets& A, const std::vector<double>& b,
                          const Solve& s, double tol) {
  ASSERT_FALSE(s.failed) << s.error;
  const Measures m = measures(A, s.x, b);
  EXPECT_NEAR(s.info_relres, m.relres, 1e-8 * (m.relres + 1e-300));
  EXPECT_NEAR(s.info_nrel, m.nrel, 1e-8 * (m.nrel + 1e-300));
  if (s.status == "converged") {
    EXPECT_LE(c.ab ? m.relres : m.nrel, kRounding * tol);
  } else if (s.status == "least_squares") {
    EXPECT_TRUE(c.ab);
    EXPECT_LE(m.nrel, kRounding * tol);
  }
  // never worse than x = 0, whose measures are both 1
  EXPECT_LE(c.ab ? m.relres : m.nrel, 1.0);
  const std::string warning = std::string(c.name) + ": Warning :\nAlgorithm did not converge.\n";
  EXPECT_EQ(s.console, converged(s.status) ? "" : warning) << s.status;
  EXPECT_FALSE(s.message.empty());
  EXPECT_EQ(s.info_iterations, static_cast<double>(s.history));
}

}  // namespace command_runs

#endif
