// The seven commands at default arguments over the real matrices of the
// shared corpus, b = A (1, ..., 1) + a small fixed perturbation (consistent
// up to it): every status a command reports is backed by
// the measures recomputed from its x, and no x is worse than x = 0. Skipped
// when the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tests/solvers/command_runs.h"
#include "tests/support/matrix_files.h"

namespace {

using namespace command_runs;

// The corpus's real matrices; the three largest run only the commands that
// finish in a second or so at default arguments (the others take from ten
// seconds to minutes there).
struct Entry {
  const char* file;
  std::vector<int> rows;  // commands to run; empty: all seven
};
const Entry kCorpus[] = {
    {"hb/well1033.rra", {}},     {"hb/illc1033.rra", {}},   {"hb/well1850.rra", {}},
    {"hb/illc1850.rra", {}},     {"hb/gemat1.rra", {1, 7}},     {"hb/wm2.rra", {}},
    {"hb/beacxc.rra", {}},       {"hb/lp_afiro.rra", {}},   {"hb/mahindas.rua", {}},
    {"hb/arc130.rua", {}},       {"hb/fs_183_6.rua", {}},   {"hb/bcsstk01.rsa", {}},
    {"hb/can_24.psa", {}},       {"mm/abb313.mtx", {}},     {"mm/ash219.mtx", {}},
    {"mm/ash958.mtx", {}},       {"mm/lp_e226.mtx", {}},    {"mm/lp_share1b.mtx", {}},
    {"large/Franz6_id1959_aug.mtx", {}}, {"large/Groebner_id2003_aug.mtx", {}},
    {"large/bayer10.mtx", {1, 2}},       {"large/arrow.mtx", {1, 2}},
};

class CorpusOutcomes : public ::testing::TestWithParam<Entry> {};

TEST_P(CorpusOutcomes, EveryStatusIsBackedByTheRecomputedMeasures) {
  const Entry& e = GetParam();
  const std::string path = vantra_test::data_path(e.file);
  if (!vantra_test::file_exists(path)) GTEST_SKIP() << "data file absent: " << path;
  Triplets A;
  ASSERT_TRUE(vantra_test::read_matrix_file(path, &A)) << path;
  std::vector<double> b = vantra_test::multiply(A, std::vector<double>(A.n, 1.0));
  for (int i = 0; i < A.m; ++i) b[i] += 1e-2 * std::sin(1.0 + i);
  for (const Command& c : kCommands) {
    if (!e.rows.empty() && std::find(e.rows.begin(), e.rows.end(), c.row) == e.rows.end())
      continue;
    SCOPED_TRACE(std::string(e.file) + " " + c.name);
    const Solve s = run(c, A, b);
    if (s.failed) {
      // a construction or a zero column refused with its message, no result
      EXPECT_EQ(s.code, 204) << s.error;
      continue;
    }
    expect_honest(c, A, b, s, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(SharedData, CorpusOutcomes, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<Entry>& p) {
                           std::string name = p.param.file;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
