// Whole solves of the seven commands through the in-process host give
// bit-identical results (x, the iteration count, result 3) for 1, 2 and 7
// kernel threads, on problems large enough for every parallel kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/vantra_threads.h"
#include "host/sim/host_sim.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra_test::Triplets;

struct Command {
  int row;
  const char* name;
  int defaults;  // empty arguments between b and maxit
};

const Command kCommands[] = {
    {1, "gmresba", 1},     {2, "gmresab", 1},     {3, "rifgmresba", 2}, {4, "rifgmresab", 2},
    {5, "grevgmresba", 3}, {6, "grevgmresab", 3}, {7, "nrsorgmresba", 2},
};

std::vector<host::sim::Variable> solve(const Command& c, const host::sim::Variable& A,
                                       const host::sim::Variable& b) {
  std::vector<host::sim::Variable> in{A, b};
  for (int k = 0; k < c.defaults; ++k) in.push_back(host::sim::empty_matrix());
  in.push_back(host::sim::scalar(12.0));   // maxit
  in.push_back(host::sim::scalar(1e-14));  // tol: every iteration is taken
  host::sim::reset();
  host::sim::set_inputs(in);
  const host::sim::CallResult r = host::sim::call(c.row, 3);
  EXPECT_FALSE(r.failed) << c.name << ": " << r.error_message;
  return r.outputs;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

class CommandThreads : public ::testing::TestWithParam<Command> {
 protected:
  void TearDown() override { vantra::set_thread_count(0); }
};

INSTANTIATE_TEST_SUITE_P(Seven, CommandThreads, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& i) { return i.param.name; });

TEST_P(CommandThreads, OneTwoAndSevenThreadsGiveIdenticalResults) {
  const Command c = GetParam();
  // n and m beyond the kernels' parallel thresholds
  static const Triplets t = vantra_test::random_full_rank_by_rows(36000, 33000, 1, 5);
  static const host::sim::Variable A = vantra_test::host_sparse(t);
  const host::sim::Variable b = vantra_test::host_column(vantra_test::random_vector(t.m, 6));

  vantra::set_thread_count(1);
  const std::vector<host::sim::Variable> one = solve(c, A, b);
  ASSERT_EQ(one.size(), 3u);
  for (int threads : {2, 7}) {
    vantra::set_thread_count(threads);
    const std::vector<host::sim::Variable> got = solve(c, A, b);
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(same_bits(got[k].values, one[k].values))
          << c.name << " result " << k + 1 << ", threads " << threads;
  }
}

}  // namespace
