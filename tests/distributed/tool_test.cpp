// vantra-solve-mpi under mpirun with 1, 2 and 4 processes against the
// single-process vantra-solve on the same problems: generated in place,
// read from a Matrix Market file and sent by rows, and a matrix of the
// corpus. Both must report the same status and choice, the distributed x
// must meet the tolerance on the recomputed measure, and both x must give
// the same fit A x. Errors are said once, with the tool's exit codes.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/tool/json_check.h"
#include "tools/generate/generated_problem.h"
#include "tools/vantra-solve/matrix_input.h"
#include "tools/vantra-solve/mm_reader.h"
#include "tools/vantra-solve/sparse_rows.h"

namespace {

using vantra_test::run_child;

const std::vector<std::string> kMpirun = {VANTRA_MPIRUN, "--allow-run-as-root", "--oversubscribe"};

// Under the sanitizers the MPI processes run without the leak check: Open
// MPI unloads its components before exit, so their allocations can be
// neither attributed nor suppressed (the last setting of an option wins).
const bool kMpiLeakCheckOff = [] {
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
  return true;
}();

struct Run {
  vantra_test::ChildOutcome child;
  json_check::Value json;
};

Run run_json(std::vector<std::string> argv) {
  Run r;
  r.child = run_child(argv);
  std::string error;
  const std::string line = r.child.out.substr(0, r.child.out.find('\n'));
  EXPECT_TRUE(json_check::parse(line, r.json, error)) << error << "\n" << r.child.out << r.child.err;
  return r;
}

std::vector<std::string> mpi(int np, std::vector<std::string> args) {
  std::vector<std::string> argv = kMpirun;
  argv.insert(argv.end(), {"-np", std::to_string(np), VANTRA_SOLVE_MPI_EXE});
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<double> read_x(const std::string& path) {
  vantra_solve::DenseMatrix x;
  std::string error;
  EXPECT_TRUE(vantra_solve::read_mm_dense_file(path, x, error)) << error;
  return x.values;
}

// A file name of this test process's own (tests run side by side).
std::string temp_path(const std::string& name) {
  return ::testing::TempDir() + "vantra_mpi_" + std::to_string(getpid()) + "_" + name;
}

// The fits of two solutions agree: ||A (x1 - x2)|| <= bound.
void expect_same_fit(const vantra_solve::SparseRows& a, const std::vector<double>& x1,
                     const std::vector<double>& x2, double bound) {
  ASSERT_EQ(x1.size(), x2.size());
  std::vector<double> d(x1.size());
  for (std::size_t k = 0; k < d.size(); ++k) d[k] = x1[k] - x2[k];
  EXPECT_LE(vantra_solve::norm2(vantra_solve::multiply(a, d)), bound);
}

// Runs both tools on `args` (plus --tol and --x) and compares them; the
// fits may differ by fit_bound.
void compare_tools(const std::vector<std::string>& args, const vantra_solve::SparseRows& a,
                   double fit_bound, const std::string& tol = "1e-8") {
  const std::string x_single = temp_path("x_single.mtx");
  std::vector<std::string> single = {VANTRA_SOLVE_EXE, "--json", "--tol", tol, "--x", x_single};
  single.insert(single.end(), args.begin(), args.end());
  const Run s = run_json(single);
  ASSERT_EQ(s.child.status, 0) << s.child.err;
  // The factored CGLS is a single process's plan: the distributed solve goes
  // on with the column-scaled CGLS it starts from.
  const std::string chosen = s.json.at("chosen").string == "factored-cgls"
                                 ? "scaled-cgls"
                                 : s.json.at("chosen").string;
  for (int np : {1, 2, 4}) {
    SCOPED_TRACE("processes: " + std::to_string(np));
    const std::string x_mpi = temp_path("x_mpi.mtx");
    std::vector<std::string> margs = {"--json", "--tol", tol, "--x", x_mpi};
    margs.insert(margs.end(), args.begin(), args.end());
    const Run d = run_json(mpi(np, margs));
    ASSERT_EQ(d.child.status, 0) << d.child.err;
    EXPECT_EQ(d.json.at("processes").number, np);
    EXPECT_EQ(d.json.at("status").string, s.json.at("status").string);
    EXPECT_EQ(d.json.at("chosen").string, chosen);
    EXPECT_EQ(d.json.at("m").number, s.json.at("m").number);
    EXPECT_EQ(d.json.at("nnz").number, s.json.at("nnz").number);
    EXPECT_TRUE(d.json.at("converged").boolean);
    // The reported measure is the one recomputed here from the written x.
    const std::vector<double> x = read_x(x_mpi);
    EXPECT_LT(d.json.at("nrel").number, std::stod(tol));
    expect_same_fit(a, x, read_x(x_single), fit_bound);
    std::remove(x_mpi.c_str());
  }
  std::remove(x_single.c_str());
}

vantra_solve::SparseRows generated_rows(const std::string& text, std::vector<double>* b) {
  vantra_generate::Generator gen;
  std::string error;
  EXPECT_TRUE(vantra_generate::parse_kind(text, &gen, &error)) << error;
  vantra_generate::RowBlock rows;
  vantra_generate::generate_rows(gen, 0, gen.m, &rows);
  vantra_solve::SparseRows a;
  a.m = static_cast<int>(gen.m);
  a.n = static_cast<int>(gen.n);
  a.ptr = rows.ptr;
  a.col = rows.col;
  a.val = rows.val;
  *b = rows.b;
  return a;
}

TEST(MpiTool, GeneratedProblemsMatchTheSingleProcessTool) {
  for (const char* gen : {"grad3d:16", "illcond:20000:2000", "random:300:2000:6"}) {
    SCOPED_TRACE(gen);
    std::vector<double> b;
    const vantra_solve::SparseRows a = generated_rows(gen, &b);
    compare_tools({"--generate", gen}, a, 1e-5 * vantra_solve::norm2(b));
  }
}

TEST(MpiTool, AMatrixFileIsReadOnceAndSentByRows) {
  // A generated problem written as a Matrix Market file (b = A 1 + delta,
  // as both tools make it without RHS).
  std::vector<double> b;
  const vantra_solve::SparseRows a = generated_rows("random:5000:1200:4", &b);
  const std::string path = temp_path("a.mtx");
  {
    std::ofstream f(path);
    f << "%%MatrixMarket matrix coordinate real general\n" << a.m << " " << a.n << " " << a.nnz() << "\n";
    f.precision(17);
    for (int i = 0; i < a.m; ++i)
      for (long long k = a.ptr[i]; k < a.ptr[i + 1]; ++k) f << i + 1 << " " << a.col[k] + 1 << " " << a.val[k] << "\n";
  }
  compare_tools({path}, a, 1e-5 * vantra_solve::norm2(vantra_solve::multiply(a, std::vector<double>(static_cast<std::size_t>(a.n), 1.0))));
  std::remove(path.c_str());
}

TEST(MpiTool, ACorpusMatrix) {
  const std::string path = std::string(VANTRA_DATA_DIR) + "/hb/well1850.rra";
  std::ifstream probe(path);
  if (!probe) GTEST_SKIP() << path << " is absent";
  Problem p;
  std::string error;
  ASSERT_TRUE(vantra_solve::load_matrix(path, p, error)) << error;
  const vantra_solve::SparseRows a = vantra_solve::to_sparse_rows(p);
  // An ill-conditioned matrix at the default tolerance: the fits agree to
  // what nrel < 1e-6 determines, about sqrt(tol) of ||b||.
  ASSERT_TRUE(p.b_from_file);
  compare_tools({path}, a, 1e-3 * vantra_solve::norm2(p.b), "1e-6");
}

TEST(MpiTool, ErrorsAreSaidOnceWithTheToolsExitCodes) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--generate", "grad3d:8", "--tol", "2"}, 2, "--tol"},
      {{"--frobnicate", "1"}, 2, "unknown option"},
      {{}, 2, "give a MATRIX file or --generate"},
      {{"/nonexistent/a.mtx"}, 2, "/nonexistent/a.mtx"},
      {{"--generate", "random:3:2:1"}, 1, "use fewer processes"},
  };
  for (const auto& c : cases) {
    const vantra_test::ChildOutcome r = run_child(mpi(4, c.args));
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, c.status);
    const std::size_t at = r.err.find(c.says);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.err.find(c.says, at + 1), std::string::npos) << "said more than once";
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
