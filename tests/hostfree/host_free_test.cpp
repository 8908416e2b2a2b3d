// Programs linked against the kernel and matrix libraries alone, without any
// host: their fatal paths report on the specified channel (library errors on
// standard error, Harwell-Boeing messages on standard output) and end the
// process with status 1; and nothing they load is a host library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/vantra_fatal.h"
#include "spblas/vantrablas.h"
#include "tests/support/child_process.h"

namespace {

using vantra_test::run_child;

std::string scratch_path(const char* name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + name + "-" +
         std::to_string(getpid());
}

struct FatalCase {
  std::vector<std::string> argv;
  bool on_stdout;        // Harwell-Boeing messages go to standard output
  std::string fragment;  // part of the message
};

TEST(HostFreeFatalPath, ReportsOnItsChannelAndExitsWithStatus1) {
  const std::string missing = scratch_path("vantra-no-such-file") + ".rua";
  const std::string written = scratch_path("vantra-no-rhs") + ".rua";
  const std::vector<FatalCase> cases = {
      {{FATAL_KERNEL_EXE}, false, "Must have general matrix"},
      {{FATAL_MATRIX_EXE, "lookup"}, false, "Array accessing exception -- out of bounds."},
      {{FATAL_MATRIX_EXE, "product"}, false, "incompatible dimensions"},
      {{FATAL_MATRIX_EXE, "hb-missing", missing}, true, "Cannot open file: " + missing},
      {{FATAL_MATRIX_EXE, "hb-rhs", written},
       true,
       "Error: HB file right-hand-size vector #0 in file '" + written + "' not found."},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : c.argv[0]);
    const vantra_test::ChildOutcome o = run_child(c.argv);
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    const std::string& channel = c.on_stdout ? o.out : o.err;
    EXPECT_NE(channel.find(c.fragment), std::string::npos)
        << "stdout: " << o.out << "\nstderr: " << o.err;
    EXPECT_EQ(o.out.find("returned from"), std::string::npos) << o.out;
  }
  std::remove(written.c_str());
}

struct Recorded {
  int calls = 0;
  int code = 0;
  std::string message;
};
Recorded g_recorded;

void record(int code, const char* message) {
  ++g_recorded.calls;
  g_recorded.code = code;
  g_recorded.message = message;
}

// An installed sink receives the message and its code instead of standard
// error, and the previous sink comes back when the scope ends.
TEST(HostFreeFatalPath, AnInstalledSinkReceivesTheMessage) {
  const int transa = 0, m = 1, n = 1, k = 1, ld = 1, lwork = 0;
  const int descra[9] = {3, 0, 0, 0, 0, 0, 0, 0, 0};
  const int indx[1] = {1}, pntr[2] = {0, 1};
  const double alpha = 1.0, beta = 0.0, val[1] = {2.0}, b[1] = {1.0};
  double c[1] = {-1.0};
  const vantra::TerminateHook old_hook = vantra::set_terminate_hook(vantra::throw_on_terminate);
  g_recorded = Recorded();
  {
    vantra::ScopedErrorSink sink(record);
    try {
      dcscmm_(&transa, &m, &n, &k, &alpha, descra, val, indx, pntr, b, &ld, &beta, c, &ld, nullptr,
              &lwork);
      ADD_FAILURE() << "no fatal exit";
    } catch (const vantra::FatalExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(vantra::set_error_sink(record), record);
  }
  EXPECT_EQ(vantra::set_error_sink(nullptr), nullptr);
  vantra::set_terminate_hook(old_hook);
  EXPECT_EQ(g_recorded.calls, 1);
  EXPECT_EQ(g_recorded.code, 204);
  EXPECT_EQ(g_recorded.message, "Must have general matrix\n");
  EXPECT_EQ(c[0], -1.0);
}

// ldd lists every library a program loads, directly or through another.
TEST(HostFreeFatalPath, ProgramsLoadNoHostLibrary) {
  for (const char* exe : {FATAL_KERNEL_EXE, FATAL_MATRIX_EXE}) {
    const vantra_test::ChildOutcome o = run_child({"/usr/bin/ldd", exe});
    if (o.status != 0) GTEST_SKIP() << "ldd is not usable here: " << o.err;
    EXPECT_NE(o.out.find("libvantrablas.so"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("vantrahost"), std::string::npos) << exe << "\n" << o.out;
    EXPECT_EQ(o.out.find("vantragate"), std::string::npos) << exe << "\n" << o.out;
    EXPECT_EQ(o.out.find("scilab"), std::string::npos) << exe << "\n" << o.out;
  }
}

}  // namespace
