// vantra-solve run as a child process: JSON lines for every method, exit
// statuses, the commands' own messages, files in and out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json_check.h"
#include "tools/vantra-solve/default_problem.h"
#include "tools/vantra-solve/methods.h"
#include "tools/vantra-solve/mm_reader.h"
#include "tools/vantra-solve/problem.h"
#include "tools/vantra-solve/run.h"
#include "tools/vantra-solve/solve_input.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ToolBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vantra-solve-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    std::remove((dir_ + "/stdout").c_str());
    std::remove((dir_ + "/stderr").c_str());
    rmdir(dir_.c_str());
  }

  std::string file(const std::string& name, const std::string& content = std::string()) {
    const std::string path = dir_ + "/" + name;
    if (!content.empty()) std::ofstream(path, std::ios::binary) << content;
    files_.push_back(path);
    return path;
  }

  // Runs the tool with `args`; stdout and stderr go to files, so nothing blocks.
  Outcome run(const std::vector<std::string>& args) {
    const std::string out_path = dir_ + "/stdout", err_path = dir_ + "/stderr";
    std::vector<std::string> argv_s = {VANTRA_SOLVE_EXE};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_s) argv.push_back(&s[0]);
    argv.push_back(nullptr);
    Outcome o;
    const pid_t pid = fork();
    if (pid == 0) {
      const int fo = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int fe = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fo < 0 || fe < 0) _exit(127);
      dup2(fo, 1);
      dup2(fe, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) o.status = WEXITSTATUS(st);
    o.out = slurp(out_path);
    o.err = slurp(err_path);
    return o;
  }

  static std::vector<json_check::Value> json_lines(const std::string& out) {
    std::vector<json_check::Value> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      json_check::Value j;
      std::string error;
      EXPECT_TRUE(json_check::parse(line, j, error)) << error << " in: " << line;
      EXPECT_EQ(j.type, json_check::Value::Object) << line;
      v.push_back(j);
    }
    return v;
  }

  std::string dir_;
  std::vector<std::string> files_;
};

bool is_number(const json_check::Value& v) { return v.type == json_check::Value::Number; }

TEST_F(ToolBinary, WritesOneValidJsonLinePerMethod) {
  const Outcome o = run({"--json", "--maxit", "60"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  const auto& table = vantra_solve::methods();
  ASSERT_EQ(lines.size(), table.size()) << o.out;
  int available = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const json_check::Value& j = lines[k];
    SCOPED_TRACE(table[k].name);
    for (const char* key : {"method", "available", "m", "n", "nnz", "iterations", "residual",
                            "relres", "nrel", "seconds", "converged", "warning", "error"})
      EXPECT_TRUE(j.has(key)) << key;
    EXPECT_EQ(j.at("method").string, table[k].name);
    EXPECT_EQ(j.at("m").number, vantra_solve::kDefaultRows);
    EXPECT_EQ(j.at("n").number, vantra_solve::kDefaultCols);
    EXPECT_EQ(j.at("nnz").number, 5.0 * vantra_solve::kDefaultCols);
    if (!j.at("available").boolean) continue;
    ++available;
    EXPECT_EQ(j.at("error").type, json_check::Value::Null);
    ASSERT_TRUE(is_number(j.at("iterations")));
    EXPECT_GE(j.at("iterations").number, 0.0);
    EXPECT_LE(j.at("iterations").number, 61.0);
    ASSERT_TRUE(is_number(j.at("relres")));
    ASSERT_TRUE(is_number(j.at("nrel")));
    EXPECT_TRUE(is_number(j.at("seconds")));
    const bool converged = j.at("converged").boolean;
    EXPECT_EQ(j.at("warning").type == json_check::Value::Null, converged) << j.at("warning").string;
    if (!converged) {
      EXPECT_NE(
          j.at("warning").string.find(std::string("vantra_") + table[k].name + ": Warning :\n"),
          std::string::npos);
    } else {
      // The problem is inconsistent: a least-squares solution leaves a residual.
      EXPECT_GT(j.at("relres").number, 1e-4);
      if (std::string(table[k].name).find("ba") != std::string::npos) {
        EXPECT_LT(j.at("nrel").number, 1e-4);
      }
    }
  }
  EXPECT_GE(available, 1) << "no command is built";
}

TEST_F(ToolBinary, PrintsHelpAndATable) {
  Outcome o = run({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("usage: vantra-solve"), std::string::npos);
  EXPECT_NE(o.out.find(vantra_solve::default_problem_description()), std::string::npos);
  o = run({"--method", "nrsorgmresba", "--maxit", "5"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("method"), std::string::npos);
  EXPECT_NE(o.out.find("nrsorgmresba"), std::string::npos);
}

TEST_F(ToolBinary, BadOptionsAndUnreadableFilesExitWithStatus2) {
  const std::string bad =
      file("bad.mtx", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 3 1\n");
  const std::string good =
      file("a.mtx", "%%MatrixMarket matrix coordinate real general\n2 1 2\n1 1 1\n2 1 1\n");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"--frobnicate"}, "unknown option"},
      {{"--tol", "small"}, "is not a number"},
      {{"--method", "cgls"}, "unknown method"},
      {{"--method", "nrsorgmresba", "--droptol", "0.1"}, "is no argument of vantra_nrsorgmresba"},
      {{"--maxit"}, "needs a value"},
      {{dir_ + "/missing.mtx"}, "missing.mtx: cannot open file for reading"},
      {{bad}, "bad.mtx:3: column 3 outside 1..2"},
      {{good, dir_ + "/missing_rhs.mtx"}, "missing_rhs.mtx: cannot open file for reading"},
      {{good, bad}, "bad.mtx:3:"},
      {{"a", "b", "c"}, "too many file arguments"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.expected << "\n" << o.err;
    EXPECT_EQ(o.err.rfind("vantra-solve: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
  }
}

TEST_F(ToolBinary, CommandErrorExitsWithStatus1AndTheCommandsMessage) {
  Outcome o = run({"--method", "nrsorgmresba", "--json", "--omega", "inf"});
  ASSERT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_NE(o.err.find("vantra_nrsorgmresba: Wrong value for input argument #3: Must be < "),
            std::string::npos)
      << o.err;
  auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("error").at("code").number, 204.0);
  EXPECT_NE(lines[0].at("error").at("message").string.find("Must be <"), std::string::npos);
  EXPECT_FALSE(lines[0].at("converged").boolean);

  // A right-hand side of the wrong length is the command's to refuse.
  const std::string a =
      file("a.mtx", "%%MatrixMarket matrix coordinate real general\n3 2 3\n1 1 1\n2 2 1\n3 1 1\n");
  const std::string b = file("b.mtx", "%%MatrixMarket matrix array real general\n2 1\n1\n2\n");
  o = run({"--method", "nrsorgmresba", a, b});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("vantra_nrsorgmresba: input 2 must have the same row length than input 1"),
            std::string::npos)
      << o.err;
  // An integral option with a fraction: the command's non-integer message.
  o = run({"--method", "nrsorgmresba", "--nin", "2.5"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Wrong integer in argument #4"), std::string::npos) << o.err;
}

TEST_F(ToolBinary, SolutionFileReadsBackToTheReportedResidual) {
  const std::string x = file("x.mtx");
  const Outcome o = run({"--method", "nrsorgmresba", "--json", "--x", x});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  vantra_solve::DenseMatrix d;
  std::string error;
  ASSERT_TRUE(vantra_solve::read_mm_dense_file(x, d, error)) << error;
  ASSERT_EQ(d.rows, vantra_solve::kDefaultCols);
  ASSERT_EQ(d.cols, 1);
  const vantra_solve::SolveInput in =
      vantra_solve::make_solve_input(vantra_solve::default_problem(), nullptr);
  double relres = 0, nrel = 0;
  vantra_solve::residuals(in.a, in.b, d.values, relres, nrel);
  // 17 significant digits survive the round trip exactly.
  EXPECT_EQ(relres, lines[0].at("relres").number);
  EXPECT_EQ(nrel, lines[0].at("nrel").number);
}

TEST_F(ToolBinary, SolvesAProblemFromFiles) {
  // A = [1 0; 1 1; 0 1], b = (1, 0, 1): A^T A = [2 1; 1 2], A^T b = (1, 1),
  // so the least-squares solution is x = (1/3, 1/3).
  const std::string a =
      file("a.mtx",
           "%%MatrixMarket matrix coordinate integer general\n% tiny\n3 2 4\n1 1 1\n2 1 1\n"
           "2 2 1\n3 2 1\n");
  const std::string b = file("b.mtx", "%%MatrixMarket matrix array real general\n3 1\n1\n0\n1\n");
  const std::string x = file("x.mtx");
  const Outcome o = run({"--json", "--method", "nrsorgmresba", "--x", x, a, b});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("m").number, 3.0);
  EXPECT_EQ(lines[0].at("n").number, 2.0);
  EXPECT_EQ(lines[0].at("nnz").number, 4.0);
  EXPECT_TRUE(lines[0].at("converged").boolean);
  vantra_solve::DenseMatrix d;
  std::string error;
  ASSERT_TRUE(vantra_solve::read_mm_dense_file(x, d, error)) << error;
  ASSERT_EQ(d.values.size(), 2u);
  EXPECT_NEAR(d.values[0], 1.0 / 3.0, 1e-6);
  EXPECT_NEAR(d.values[1], 1.0 / 3.0, 1e-6);
}

TEST_F(ToolBinary, SolvesACorpusProblemWithItsRightHandSide) {
  const std::string data = VANTRA_DATA_DIR;
  if (!std::ifstream(data + "/mm/illc1850.mtx"))
    GTEST_SKIP() << "shared data not found at " << data;
  const Outcome o = run({"--json", "--method", "nrsorgmresba", data + "/mm/illc1850.mtx",
                         data + "/mm/illc1850_rhs1.mtx"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("m").number, 1850.0);
  EXPECT_EQ(lines[0].at("n").number, 712.0);
  EXPECT_EQ(lines[0].at("nnz").number, 8758.0);
  EXPECT_TRUE(lines[0].at("converged").boolean);
  EXPECT_LT(lines[0].at("nrel").number, 1e-5);
}

TEST_F(ToolBinary, HarwellBoeingInputWhenBuiltIn) {
  const std::string data = VANTRA_DATA_DIR;
  const std::string hb = data + "/hb/illc1850.rra";
  if (!std::ifstream(hb)) GTEST_SKIP() << "shared data not found at " << data;
  const Outcome o = run({"--json", "--method", "nrsorgmresba", hb});
  if (&read_hb_problem == nullptr) {
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("Harwell-Boeing input is not available"), std::string::npos) << o.err;
    return;
  }
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("m").number, 1850.0);
  EXPECT_EQ(lines[0].at("n").number, 712.0);
  EXPECT_EQ(lines[0].at("nnz").number, 8758.0);
  // b is the file's own right-hand side: the same run as the Matrix Market twin.
  const Outcome twin = run({"--json", "--method", "nrsorgmresba", data + "/mm/illc1850.mtx",
                            data + "/mm/illc1850_rhs1.mtx"});
  const auto twin_lines = json_lines(twin.out);
  ASSERT_EQ(twin_lines.size(), 1u);
  EXPECT_EQ(lines[0].at("relres").number, twin_lines[0].at("relres").number);
  EXPECT_EQ(lines[0].at("iterations").number, twin_lines[0].at("iterations").number);
}

}  // namespace
