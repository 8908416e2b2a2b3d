// vantra-solve run as a child process: JSON lines for every method, exit
// statuses, the commands' own messages, files in and out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/vantra_version.h"
#include "json_check.h"
#include "tests/support/child_process.h"
#include "tools/vantra-solve/default_problem.h"
#include "tools/vantra-solve/methods.h"
#include "tools/vantra-solve/mm_reader.h"
#include "tools/vantra-solve/problem.h"
#include "tools/vantra-solve/run.h"
#include "tools/vantra-solve/solve_input.h"

namespace {

using Outcome = vantra_test::ChildOutcome;
using vantra_test::ChildInput;

// Gives each test a fresh directory, runs the tool as a child process and parses what it prints.
// Paths have to come from file() so that the teardown can delete them, including those the tool
// itself writes.
class ToolBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty TMPDIR is treated like an unset one; otherwise the template would start at the root
    // directory.
    const char* base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vantra-solve-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
    // template.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
  }
  void TearDown() override {
    // Files go first because rmdir removes only an empty directory. Removing a registered path
    // that was never written just fails, and the result is ignored.
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }

  // With empty content nothing is created and the path is merely registered for removal. That is
  // how a test names an output file for the tool to write.
  std::string file(const std::string& name, const std::string& content = std::string()) {
    const std::string path = dir_ + "/" + name;
    if (!content.empty()) std::ofstream(path, std::ios::binary) << content;
    files_.push_back(path);
    return path;
  }

  // Runs the tool with `args`; standard input is /dev/null unless a pipe is given.
  Outcome run(const std::vector<std::string>& args, const ChildInput& input = {}) {
    // The executable's path comes from the build as a macro and takes the place of argv[0].
    std::vector<std::string> argv = {VANTRA_SOLVE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return vantra_test::run_child(argv, input);
  }

  // Expects one JSON object on each line. A line that does not parse is reported but still
  // appended, so the number of values equals the number of lines and the callers can compare
  // counts.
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

// Fills a fixed-width field: `right` puts the blanks in front, as numbers need, otherwise they
// follow the text. A string that is already too long is returned whole, not cut.
std::string padded(const std::string& s, std::size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// A 3 x 2 Harwell-Boeing file, (0,0) = v0, (2,0) = v1, (1,1) = v2, without
// right-hand sides.
std::string hb_file(const std::string& title, const std::vector<std::string>& values) {
  // The first line is a 72-column title followed by the key.
  std::string s = padded(title, 72, false) + "KEY\n";
  // Line counts: 3 data lines in total, made up of 1 of pointers, 1 of row indices, 1 of values
  // and 0 of right-hand sides.
  for (const char* c : {"3", "1", "1", "1", "0"}) s += padded(c, 14, true);
  // The three-letter type and 11 blanks fill 14 columns, so the sizes after it (3 rows, 2 columns,
  // 3 entries) start where the fixed format wants them.
  s += "\nRUA" + std::string(11, ' ');
  for (const char* c : {"3", "2", "3", "0"}) s += padded(c, 14, true);
  s += "\n" + padded("(8I10)", 16, false) + padded("(8I10)", 16, false) +
       padded("(4E20.12)", 20, false) + padded("(4E20.12)", 20, false) + "\n";
  // 1-based column pointers: column 1 holds entries 1 and 2, column 2 holds entry 3. With the row
  // indices 1, 3, 2 below, this places the values at (0,0), (2,0) and (1,1).
  for (const char* c : {"1", "3", "4"}) s += padded(c, 10, true);
  s += "\n";
  for (const char* c : {"1", "3", "2"}) s += padded(c, 10, true);
  s += "\n";
  // Values are written as given, so a test can put a malformed number into an otherwise correct
  // file. The width of 20 matches the E20.12 format declared above.
  for (const std::string& v : values) s += padded(v, 20, true);
  return s + "\n";
}

// The matrix [1 0; 1 1; 0 1], used both as a file and as piped input.
const char kSmallMatrix[] =
    "%%MatrixMarket matrix coordinate real general\n3 2 4\n1 1 1\n2 1 1\n2 2 1\n3 2 1\n";
std::string mm_with_value(const std::string& v) {
  return "%%MatrixMarket matrix coordinate real general\n% one bad value\n2 1 2\n1 1 1\n2 1 " +
         v + "\n";
}

// Standard input, paths, output checks and malformed numbers: each input
// gives its exit status and a message on the stream that carries it.
TEST_F(ToolBinary, UnixInputsAndPathsGiveTheirStatusAndMessage) {
  const std::string a = file("a.mtx", kSmallMatrix);
  const std::string b = file("b.mtx", "%%MatrixMarket matrix array real general\n3 1\n1\n0\n1\n");
  const std::string hb_bad =
      file("bad.rua", hb_file("bad values", {"1.0E+00", "0.1000:0000E+01", "3.0"}));
  const std::string hb_good =
      file("good.rua", hb_file("1UNSYMMETRIC TEST MATRIX", {"1.0E+00", "2.0E+00", "3.0E+00"}));
  const std::string big =
      file("big.mtx", "%%MatrixMarket matrix array real general\n46340 46340\n1.5\n");
  // A symmetric array stores one triangle with its diagonal: 46340 * 46341 / 2 = 1073720970
  // entries, the count expected in the message.
  const std::string big_sym =
      file("bigsym.mtx", "%%MatrixMarket matrix array real symmetric\n46340 46340\n1.5\n");
  const ChildInput none;
  const ChildInput matrix_pipe{true, kSmallMatrix};
  const ChildInput rhs_pipe{true, "%%MatrixMarket matrix array real general\n3 1\n1\n0\n1\n"};
  // One run of the tool: `on_stdout` selects the stream in which `fragment` must appear, and
  // `status` is the expected exit status.
  struct Case {
    std::vector<std::string> args;
    ChildInput input;
    int status;
    bool on_stdout;
    std::string fragment;
  };
  // The method used where the case is about the input and not about the solver.
  const std::string one = "--method=nrsorgmresba";
  // Status 2 stands for a refusal by the tool itself, before any solving, and status 1 for an
  // error raised by the command, such as running out of the 16K memory limit. A run stopped by its
  // time limit or iteration count still ends with 0. Progress lines are expected on standard
  // error, which keeps standard output for the results.
  std::vector<Case> cases = {
      {{"--version"}, none, 0, true, std::string("vantra-solve ") + VANTRA_VERSION + "\n"},
      {{one}, matrix_pipe, 0, true, "problem: standard input"},
      {{one, "-"}, matrix_pipe, 0, true, "problem: standard input"},
      {{one, "/dev/stdin"}, matrix_pipe, 0, true, "problem: /dev/stdin"},  // a pipe by its path
      {{one, a, "-"}, rhs_pipe, 0, true, "b: file"},
      {{one, "-", "-"}, matrix_pipe, 2, false, "only one of MATRIX and RHS"},
      {{one, "-"}, ChildInput{true, ""}, 2, false, "<stdin>:1: empty file"},
      {{one}, ChildInput{true, mm_with_value("1e999")}, 2, false,
       "<stdin>:5: '1e999' is too large for a double"},
      {{one, dir_}, none, 2, false, dir_ + ": is a directory"},
      {{one, a, dir_}, none, 2, false, dir_ + ": is a directory"},
      {{one, "--x", dir_, a}, none, 2, false, dir_ + ": is a directory, cannot write"},
      {{one, "--x", dir_ + "/no/x.mtx", a}, none, 2, false,
       "folder " + dir_ + "/no does not exist"},
      {{"--method", "all", "--x", dir_ + "/no/x.mtx", a}, none, 2, false,
       dir_ + "/no/x_gmresba.mtx: cannot write"},
      {{one, file("nan.mtx", mm_with_value("nan"))}, none, 2, false,
       "nan.mtx:5: 'nan' is not a finite decimal number"},
      {{one, file("inf.mtx", mm_with_value("-inf"))}, none, 2, false,
       "inf.mtx:5: '-inf' is not a finite decimal number"},
      {{one, file("hex.mtx", mm_with_value("0x1p3"))}, none, 2, false,
       "hex.mtx:5: '0x1p3' is not a finite decimal number"},
      {{one, file("huge.mtx", mm_with_value("1e999"))}, none, 2, false,
       "huge.mtx:5: '1e999' is too large for a double"},
      {{one, big}, none, 2, false, "big.mtx:4: end of file after 1 of 2147395600 entries"},
      // an initial guess, a time limit and progress lines
      {{one, "--x0", file("x0.mtx", "%%MatrixMarket matrix array real general\n2 1\n1\n0\n"), a},
       none, 0, true, "nrsorgmresba"},
      {{one, "--x0", b, a}, none, 2, false, "b.mtx: the initial guess must be 2 x 1, not 3 x 1"},
      {{one, a, file("b2.mtx", "%%MatrixMarket matrix array real general\n3 2\n1\n0\n1\n1\n1\n1\n")},
       none, 2, false, "2 right-hand sides; vantra-solve solves one"},
      {{one, "--time-limit", "0"}, none, 2, false, "is not a positive number of seconds"},
      {{"--method=gmresba", "--tol", "1e-14", "--time-limit", "1e-9", "--json"}, none, 0, true,
       "\"status\": \"time_limit\""},
      {{"--maxfill", "0"}, none, 2, false, "is not a whole number from 1 to 2147483647"},
      {{"--threads", "0"}, none, 2, false, "is not a whole number from 1 to 1024"},
      {{"--memory-limit", "lots"}, none, 2, false, "is not a number of bytes"},
      {{"--method=rifgmresba", "--memory-limit", "16K"}, none, 1, false,
       "vantra_rifgmresba: No more memory.\nThe RIF factorisation"},
      {{"--method=grevgmresba", "--maxfill", "2", "--json"}, none, 0, true, "\"status\": "},
      {{"--method=gmresba", "--progress", "--maxit", "3"}, none, 0, false,
       "vantra_gmresba: iteration 1  measure "},
      {{one, a, big_sym}, none, 2, false,
       "bigsym.mtx:4: end of file after 1 of 1073720970 entries"},
  };
  // The Harwell-Boeing reader is optional in the build, and its address is null when it is not
  // linked in. The bad file has a colon inside a number; for the good one, the title is expected
  // without its leading "1".
  if (&read_hb_problem != nullptr) {
    cases.push_back({{one, hb_bad}, none, 2, false, hb_bad + ": Error: Field ("});
    cases.push_back({{one, hb_good}, none, 0, true,
                     "problem: " + hb_good + ": UNSYMMETRIC TEST MATRIX [KEY]"});
  }
  if (geteuid() != 0) {  // permissions do not hold for root
    const std::string locked = file("locked.mtx", kSmallMatrix);
    // With no permission bits left, opening fails for an ordinary user. The teardown can still
    // delete the file, since that depends on the directory's permissions.
    chmod(locked.c_str(), 0);
    cases.push_back({{one, locked}, none, 2, false, locked + ": cannot open file for reading: "});
  }
  for (const Case& c : cases) {
    // The joined arguments label each failure, as the cases have no names of their own.
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const Outcome o = run(c.args, c.input);
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    EXPECT_NE((c.on_stdout ? o.out : o.err).find(c.fragment), std::string::npos)
        << "stdout: " << o.out << "\nstderr: " << o.err;
    // A refusal has to begin with the tool's own name and leave standard output empty, even where
    // the fault lies in the output path and the matrix itself is readable.
    if (c.status == 2) {
      EXPECT_EQ(o.err.rfind("vantra-solve: ", 0), 0u) << o.err;
      EXPECT_EQ(o.out, "") << "nothing is solved after a refusal";
    }
    // Memory follows the file, not the sizes it declares (1 GiB is far above
    // what any of these inputs needs and far below 16 GiB).
    EXPECT_LT(o.max_rss_kb, 1L << 20);
  }
}

TEST_F(ToolBinary, WritesOneValidJsonLinePerMethod) {
  // No file is named, so every method runs on the built-in problem. The limit of 60 iterations
  // bounds the run, and stopping there unconverged is an accepted outcome.
  const Outcome o = run({"--method", "all", "--json", "--maxit", "60"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  const auto& table = vantra_solve::methods();
  // An ASSERT, because the loop pairs line k with table entry k. It also fixes the order of the
  // lines to that of the table.
  ASSERT_EQ(lines.size(), table.size()) << o.out;
  int available = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const json_check::Value& j = lines[k];
    SCOPED_TRACE(table[k].name);
    for (const char* key : {"method", "available", "m", "n", "nnz", "iterations", "residual",
                            "relres", "nrel", "seconds", "converged", "warning", "error"})
      EXPECT_TRUE(j.has(key)) << key;
    // The automatic command says what it chose; the others have no such field.
    EXPECT_EQ(j.has("chosen"), std::string(table[k].name) == "auto");
    EXPECT_EQ(j.at("method").string, table[k].name);
    EXPECT_EQ(j.at("m").number, vantra_solve::kDefaultRows);
    EXPECT_EQ(j.at("n").number, vantra_solve::kDefaultCols);
    // The built-in problem has five entries in each column on average, so the count follows from
    // the number of columns.
    EXPECT_EQ(j.at("nnz").number, 5.0 * vantra_solve::kDefaultCols);
    // A method that is not available still prints a line with the full set of keys and the
    // problem's sizes, checked above. Its results are not looked at.
    if (!j.at("available").boolean) continue;
    ++available;
    EXPECT_EQ(j.at("error").type, json_check::Value::Null);
    ASSERT_TRUE(is_number(j.at("iterations")));
    EXPECT_GE(j.at("iterations").number, 0.0);
    // One more than the --maxit value is allowed.
    EXPECT_LE(j.at("iterations").number, 61.0);
    ASSERT_TRUE(is_number(j.at("relres")));
    ASSERT_TRUE(is_number(j.at("nrel")));
    EXPECT_TRUE(is_number(j.at("seconds")));
    const bool converged = j.at("converged").boolean;
    // The warning is null exactly when the run converged, so the two fields cannot contradict each
    // other.
    EXPECT_EQ(j.at("warning").type == json_check::Value::Null, converged) << j.at("warning").string;
    if (!converged) {
      EXPECT_NE(
          j.at("warning").string.find(std::string("vantra_") + table[k].name + ": Warning :\n"),
          std::string::npos);
    } else {
      // The problem is inconsistent: a least-squares solution leaves a residual.
      EXPECT_GT(j.at("relres").number, 1e-4);
      // A small relres cannot be asked for on an inconsistent problem, so methods with "ba" in
      // their name are judged by nrel instead. For the others, the lower bound on relres is the
      // last check.
      if (std::string(table[k].name).find("ba") != std::string::npos) {
        EXPECT_LT(j.at("nrel").number, 1e-4);
      }
    }
  }
  // Without this the test would pass even if every line said that its method is unavailable.
  EXPECT_GE(available, 1) << "no command is built";
}

// Checks the two outputs meant for people. The help text must contain the built-in problem's
// description, taken from the same function the test links to, so a change of wording there needs
// no change here.
TEST_F(ToolBinary, PrintsHelpAndATable) {
  Outcome o = run({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("usage: vantra-solve"), std::string::npos);
  EXPECT_NE(o.out.find(vantra_solve::default_problem_description()), std::string::npos);
  // Without --json the result is a table. Five iterations need not be enough to converge, and the
  // status is still expected to be 0.
  o = run({"--method", "nrsorgmresba", "--maxit", "5"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("method"), std::string::npos);
  EXPECT_NE(o.out.find("nrsorgmresba"), std::string::npos);
}

TEST_F(ToolBinary, BadOptionsAndUnreadableFilesExitWithStatus2) {
  const std::string bad =
      file("bad.mtx", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 3 1\n");
  // A valid 2 x 1 matrix, so that a failure in the cases using it comes from the second file.
  const std::string good =
      file("a.mtx", "%%MatrixMarket matrix coordinate real general\n2 1 2\n1 1 1\n2 1 1\n");
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // These are refused by the tool: options, method names and values that do not fit, then files.
  // The last case names three files that do not exist, and the complaint must be about their
  // number.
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
    // rfind with position 0 matches at the very start only, so nothing may be printed before the
    // tool's name.
    EXPECT_EQ(o.err.rfind("vantra-solve: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.expected), std::string::npos) << o.err;
  }
}

TEST_F(ToolBinary, CommandErrorExitsWithStatus1AndTheCommandsMessage) {
  // The tool accepts "inf" as an option value and hands it on, whereas in a matrix file it refuses
  // it. The range check is therefore the command's, which makes the status 1 and not 2.
  Outcome o = run({"--method", "nrsorgmresba", "--json", "--omega", "inf"});
  ASSERT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_NE(o.err.find("vantra_nrsorgmresba: Wrong value for input argument #3: Must be < "),
            std::string::npos)
      << o.err;
  // A failed command still writes its JSON line, with the code and message in an error object, so
  // a reader of standard output learns of the failure too.
  auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("error").at("code").number, 204.0);
  EXPECT_NE(lines[0].at("error").at("message").string.find("Must be <"), std::string::npos);
  EXPECT_FALSE(lines[0].at("converged").boolean);

  // A right-hand side of the wrong length is the command's to refuse.
  const std::string a =
      file("a.mtx", "%%MatrixMarket matrix coordinate real general\n3 2 3\n1 1 1\n2 2 1\n3 1 1\n");
  // Two values against the three rows of a.mtx: the file is well formed, so the tool passes it on.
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
  // Registers the name without creating the file; the tool writes it through --x.
  const std::string x = file("x.mtx");
  const Outcome o = run({"--method", "nrsorgmresba", "--json", "--x", x});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  vantra_solve::DenseMatrix d;
  std::string error;
  ASSERT_TRUE(vantra_solve::read_mm_dense_file(x, d, error)) << error;
  // The solution has one entry per column of the matrix.
  ASSERT_EQ(d.rows, vantra_solve::kDefaultCols);
  ASSERT_EQ(d.cols, 1);
  // Rebuilds in this process the input that the child had: no file was named, so both use the
  // built-in problem.
  const vantra_solve::SolveInput in =
      vantra_solve::make_solve_input(vantra_solve::default_problem(), nullptr);
  double relres = 0, nrel = 0;
  // Computes the residuals from the values read back. They are compared for exact equality, so a
  // single digit lost in the file would show.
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
  // The files follow the options, matrix first and right-hand side second.
  const Outcome o = run({"--json", "--method", "nrsorgmresba", "--x", x, a, b});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("m").number, 3.0);
  EXPECT_EQ(lines[0].at("n").number, 2.0);
  // The count is that of the stored entries, 4, not of the 3 x 2 positions.
  EXPECT_EQ(lines[0].at("nnz").number, 4.0);
  EXPECT_TRUE(lines[0].at("converged").boolean);
  vantra_solve::DenseMatrix d;
  std::string error;
  ASSERT_TRUE(vantra_solve::read_mm_dense_file(x, d, error)) << error;
  ASSERT_EQ(d.values.size(), 2u);
  // The solver is iterative, so the solution is compared with a tolerance wider than rounding
  // error.
  EXPECT_NEAR(d.values[0], 1.0 / 3.0, 1e-6);
  EXPECT_NEAR(d.values[1], 1.0 / 3.0, 1e-6);
}

TEST_F(ToolBinary, SolvesACorpusProblemWithItsRightHandSide) {
  const std::string data = VANTRA_DATA_DIR;
  // The corpus may not be installed; the test is then skipped, not failed.
  if (!std::ifstream(data + "/mm/illc1850.mtx"))
    GTEST_SKIP() << "shared data not found at " << data;
  const Outcome o = run({"--json", "--method", "nrsorgmresba", data + "/mm/illc1850.mtx",
                         data + "/mm/illc1850_rhs1.mtx"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto lines = json_lines(o.out);
  ASSERT_EQ(lines.size(), 1u);
  // The sizes are those of the corpus matrix, so a reader that dropped or merged entries would be
  // noticed before the solution is judged.
  EXPECT_EQ(lines[0].at("m").number, 1850.0);
  EXPECT_EQ(lines[0].at("n").number, 712.0);
  EXPECT_EQ(lines[0].at("nnz").number, 8758.0);
  EXPECT_TRUE(lines[0].at("converged").boolean);
  // The residual bound backs up the converged flag with a measured value.
  EXPECT_LT(lines[0].at("nrel").number, 1e-5);
}

TEST_F(ToolBinary, HarwellBoeingInputWhenBuiltIn) {
  const std::string data = VANTRA_DATA_DIR;
  const std::string hb = data + "/hb/illc1850.rra";
  if (!std::ifstream(hb)) GTEST_SKIP() << "shared data not found at " << data;
  const Outcome o = run({"--json", "--method", "nrsorgmresba", hb});
  // A build without the reader must refuse the file with status 2 and say why, so the test checks
  // that answer and ends here.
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
  // No tolerance: equal residuals and iteration counts show that the two file formats lead to the
  // same computation.
  EXPECT_EQ(lines[0].at("relres").number, twin_lines[0].at("relres").number);
  EXPECT_EQ(lines[0].at("iterations").number, twin_lines[0].at("iterations").number);
}

}  // namespace
