// The automatic solver at its defaults converges on every real matrix of the
// shared corpus, with b as vantra-solve takes it (the file's right-hand side,
// or A (1, ..., 1) + delta): a status of converged or least_squares, backed
// by the measures recomputed from x. (It must not do worse than the plain
// commands, which do converge on all of them.) Skipped when the corpus is
// absent; complex and elemental files, which no command takes, are skipped.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "lsq/vantralsq.h"
#include "tests/support/corpus_list.h"
#include "tools/vantra-solve/default_problem.h"
#include "tools/vantra-solve/matrix_input.h"
#include "tools/vantra-solve/sparse_rows.h"

namespace {

// A corpus file solved at the defaults, with b as vantra-solve takes it.
struct CorpusSolve {
  vantra_solve::SparseRows a;
  std::vector<double> b;
  std::vector<double> x;
  int iterations = 0;
  vantra::SolveReport report;
  vantra::lsq::LsqMethod used = vantra::lsq::LsqMethod::None;
};

// False (with the reason) when the file is absent or not a matrix we take.
bool solve_corpus(const char* file, CorpusSolve* out, std::string* error) {
  const std::string path = std::string(VANTRA_DATA_DIR) + "/" + file;
  Problem p;
  if (!vantra_solve::load_matrix(path, p, *error)) return false;
  out->a = vantra_solve::to_sparse_rows(p);
  const vantra_solve::SparseRows& a = out->a;
  out->b = p.b_from_file ? p.b : vantra_solve::perturbed_rhs(a);
  const std::vector<int> ptr(a.ptr.begin(), a.ptr.end());
  const CompRow_Mat_double A(a.m, a.n, static_cast<int>(a.nnz()), a.val.data(), ptr.data(),
                             a.col.data(), 0);
  const MV_Vector_double bv(out->b.data(), a.m);
  const vantra::lsq::LsqSolver solver(A, vantra::lsq::LsqOptions());
  MV_Vector_double x(a.n, 0.0);
  double estimate = 0.0;
  solver.solve(bv, x, out->iterations, estimate, out->report, &out->used);
  out->x.assign(x.data(), x.data() + a.n);
  return true;
}

class LsqCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(LsqCorpus, ConvergesAtTheDefaultsOnTheRecomputedMeasures) {
  CorpusSolve c;
  std::string error;
  if (!solve_corpus(GetParam(), &c, &error)) GTEST_SKIP() << error;
  const vantra_solve::SparseRows& a = c.a;
  const std::vector<double>& b = c.b;
  const vantra::SolveReport& report = c.report;
  const vantra::lsq::LsqMethod used = c.used;
  SCOPED_TRACE(std::string(vantra::lsq::method_word(used)) + ", " +
               std::to_string(c.iterations) + " steps");
  ASSERT_TRUE(vantra::is_converged(report.outcome)) << vantra::status_word(report.outcome);

  const std::vector<double>& xs = c.x;
  std::vector<double> r = vantra_solve::multiply(a, xs);
  for (int i = 0; i < a.m; ++i) r[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] - r[static_cast<std::size_t>(i)];
  const double relres = vantra_solve::norm2(r) / vantra_solve::norm2(b);
  const double nrel = vantra_solve::norm2(vantra_solve::trans_multiply(a, r)) /
                      vantra_solve::norm2(vantra_solve::trans_multiply(a, b));
  const bool residual_test =
      used == vantra::lsq::LsqMethod::ScaledAB || used == vantra::lsq::LsqMethod::Cgls;
  if (report.outcome == vantra::Outcome::Converged && residual_test) {
    EXPECT_LT(relres, 1e-6);
  } else {
    EXPECT_LT(nrel, 1e-6);
  }
}

// The column-scaled pilot's estimate lags the true measure by orders of
// magnitude here; the looks at steps 1, 2, 4, ... see x meet the test early
// (41 steps without them).
TEST(LsqCorpusLooks, CatchATrueMeasureFarAheadOfTheEstimate) {
  CorpusSolve c;
  std::string error;
  if (!solve_corpus("hb/mahindas.rua", &c, &error)) GTEST_SKIP() << error;
  EXPECT_TRUE(vantra::is_converged(c.report.outcome));
  EXPECT_LE(c.iterations, 8);
}

INSTANTIATE_TEST_SUITE_P(SharedData, LsqCorpus, ::testing::ValuesIn(vantra_test::kCorpusMatrices),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
