// Command-line parsing, and the inputs each command receives.
#include "tools/vantra-solve/options.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/vantra-solve/mm_writer.h"
#include "tools/vantra-solve/run.h"

namespace vantra_solve {
namespace {

// Command lines are brace-built argument lists given to parse_options, which fills an Options and
// returns false with text in error on a bad line. The filled Options then goes to
// selected_methods, which lists the methods to run, or to command_inputs, where the matrix and
// right side take slots 0 and 1 and the options start at slot 2, so those checks depend on the
// parse before them. The last two tests leave parsing aside and check output file names and
// residuals recomputed from a given x.
TEST(Options, ParsesValuesFilesAndEmptyMatrix) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse_options({"--method", "nrsorgmresba", "--maxit=50", "--omega", "[]", "--tol",
                             "nan", "--json", "--x", "x.mtx", "A.mtx", "b.mtx"},
                            o, error))
      << error;
  EXPECT_EQ(o.method, "nrsorgmresba");
  EXPECT_TRUE(o.json);
  EXPECT_EQ(o.x_file, "x.mtx");
  EXPECT_EQ(o.matrix_path, "A.mtx");
  EXPECT_EQ(o.rhs_path, "b.mtx");
  EXPECT_EQ(o.args[static_cast<int>(Arg::Maxit)].value, 50.0);
  EXPECT_TRUE(o.args[static_cast<int>(Arg::Omega)].empty);
  // NaN compares unequal to itself, so the parsed value can only be tested with isnan.
  EXPECT_TRUE(std::isnan(o.args[static_cast<int>(Arg::Tol)].value));
  EXPECT_FALSE(o.args[static_cast<int>(Arg::Nin)].given);
}

TEST(Options, DefaultsToTheAutomaticMethodOnTheEmbeddedProblem) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse_options({}, o, error)) << error;
  EXPECT_EQ(o.method, "auto");
  // Asserted rather than expected, because the next line indexes element 0.
  ASSERT_EQ(selected_methods(o).size(), 1u);
  EXPECT_EQ(selected_methods(o)[0]->row, 8);
  EXPECT_TRUE(o.matrix_path.empty());
  // all: the seven commands and the automatic one; an option that only some
  // methods take is accepted.
  ASSERT_TRUE(parse_options({"--method", "all", "--droptol", "0.01", "--nin", "2"}, o, error))
      << error;
  EXPECT_EQ(selected_methods(o).size(), 8u);
}

TEST(Options, PassesTheAutomaticCommandsOptionsAsOneStructure) {
  SolveInput in;
  in.a_var = host::sim::sparse_from_triplets(2, 1, {0, 1}, {0, 0}, {1.0, 2.0});
  in.b_var = host::sim::dense(2, 1, {1.0, 1.0});
  Options o;
  std::string error;
  ASSERT_TRUE(parse_options({"--tol", "1e-9", "--maxit", "[]"}, o, error)) << error;
  auto v = command_inputs(*find_method("auto"), in, o);
  ASSERT_EQ(v.size(), 3u);
  ASSERT_EQ(v[2].kind, host::sim::Kind::Struct);
  ASSERT_NE(v[2].field("tol"), nullptr);
  EXPECT_EQ(v[2].field("tol")->values, std::vector<double>{1e-9});
  ASSERT_NE(v[2].field("maxit"), nullptr);
  // An option given as [] keeps its field with a 0-row value, while memory_limit, never given, has
  // no field at all.
  EXPECT_EQ(v[2].field("maxit")->rows, 0);
  EXPECT_EQ(v[2].field("memory_limit"), nullptr);
  // The same Options is parsed again: two inputs afterwards show that tol and maxit did not carry
  // over and that no empty structure is appended.
  ASSERT_TRUE(parse_options({}, o, error));
  EXPECT_EQ(command_inputs(*find_method("auto"), in, o).size(), 2u);
  // --nin passes under --method all, but is refused here because the one selected method, the
  // default auto, does not take it.
  EXPECT_FALSE(parse_options({"--nin", "2"}, o, error));
  EXPECT_NE(error.find("no argument of vantra_lsq"), std::string::npos) << error;
}

TEST(Options, RejectsBadCommandLines) {
  struct Case {
    std::vector<std::string> argv;
    const char* expected;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--tol"}, "option --tol needs a value"},
      {{"--tol", "abc"}, "option --tol: 'abc' is not a number"},
      {{"--maxit", ""}, "option --maxit: '' is not a number"},
      {{"--method", "lsqr"}, "unknown method 'lsqr'"},
      {{"--method", "nrsorgmresba", "--restart", "5"},
       "option --restart is no argument of vantra_nrsorgmresba"},
      {{"--method", "gmresab", "--droptol", "0.1"},
       "option --droptol is no argument of vantra_gmresab"},
      {{"--x", ""}, "option --x needs a file name"},
      {{"a", "b", "c"}, "too many file arguments"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parse_options(c.argv, o, error)) << c.expected;
    // rfind starting at 0 can match only at position 0, so this tests a prefix and the message may
    // go on after it.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got \"" << error << "\"";
  }
}

TEST(Options, PassesArgumentsInTheCommandsOrderWithEmptyMatrixForGaps) {
  SolveInput in;
  in.a_var = host::sim::sparse_from_triplets(2, 1, {0, 1}, {0, 0}, {1.0, 2.0});
  in.b_var = host::sim::dense(2, 1, {1.0, 1.0});
  Options o;
  std::string error;
  // Under all, both options parse although nrsorgmresba takes no droptol; command_inputs then
  // picks what each command knows.
  ASSERT_TRUE(parse_options({"--method", "all", "--maxit", "9", "--droptol", "0.5"}, o, error))
      << error;
  // nrsorgmresba (A, b, omega, nin, maxit, tol): omega and nin become [].
  auto v = command_inputs(*find_method("nrsorgmresba"), in, o);
  // A, b, omega, nin and maxit make five: a gap before a given option is filled, but the trailing
  // tol is dropped.
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[2].rows, 0);
  EXPECT_EQ(v[3].rows, 0);
  EXPECT_EQ(v[4].values, std::vector<double>{9.0});
  // grevgmresab (A, b, droptol, deptol, restart, maxit, tol).
  v = command_inputs(*find_method("grevgmresab"), in, o);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[2].values, std::vector<double>{0.5});
  EXPECT_EQ(v[3].rows, 0);
  EXPECT_EQ(v[4].rows, 0);
  EXPECT_EQ(v[5].values, std::vector<double>{9.0});
  // Nothing given: only A and b.
  ASSERT_TRUE(parse_options({}, o, error));
  EXPECT_EQ(command_inputs(*find_method("gmresba"), in, o).size(), 2u);
}

TEST(Options, PerMethodOutputNames) {
  EXPECT_EQ(per_method_path("x.mtx", "gmresba"), "x_gmresba.mtx");
  // The dot in the directory out.d, like the leading dot of .x below, does not start an extension,
  // so the method name goes at the end.
  EXPECT_EQ(per_method_path("out.d/x", "gmresab"), "out.d/x_gmresab");
  EXPECT_EQ(per_method_path("/tmp/.x", "rifgmresba"), "/tmp/.x_rifgmresba");
}

TEST(Residuals, RecomputedFromX) {
  // A = [1 0; 0 2; 0 0], b = (1, 2, 2): x = (1, 1) leaves r = (0, 0, 2).
  Problem p;
  p.m = 3;
  p.n = 2;
  p.row = {0, 1};
  p.col = {0, 1};
  p.val = {1.0, 2.0};
  const SparseRows a = to_sparse_rows(p);
  double relres = 0, nrel = 0;
  residuals(a, {1.0, 2.0, 2.0}, {1.0, 1.0}, relres, nrel);
  // |r| = 2 and |b| = sqrt(1 + 4 + 4) = 3. Since r is orthogonal to both columns of A, A^T r is
  // exactly 0.
  EXPECT_DOUBLE_EQ(relres, 2.0 / 3.0);
  EXPECT_EQ(nrel, 0.0);
  // A plain quotient would be 0/0 here; both results must come out as 0, replacing the 2/3 left in
  // relres.
  residuals(a, {0.0, 0.0, 0.0}, {0.0, 0.0}, relres, nrel);  // b = 0, x = 0
  EXPECT_EQ(relres, 0.0);
  EXPECT_EQ(nrel, 0.0);
}

}  // namespace
}  // namespace vantra_solve
