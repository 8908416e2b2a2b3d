// The argument helpers against the in-process host: defaults, conversions,
// range checks, shapes, messages and codes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <cmath>
#include <limits>
#include <string>

#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "host/sim/host_sim.h"

namespace sim = host::sim;

namespace {

// The helpers put this name in front of their messages, so the expected texts below begin with it.
char kName[] = "vantra_test";

}  // namespace

// A tiny command that runs one helper call inside a host call, so that the
// host's error record of that call is what the test reads.
static std::function<int()> g_helper;
// The helpers tested here return 0 or 1, so -1 means that the helper did not run.
static int g_helper_result = -1;
// The entry takes no arguments, so the helper comes in and its result goes out through the two
// globals. The entry returns 0 even when the helper refuses; a refusal shows in g_helper_result
// and in the host's error record.
static int run_helper_entry() {
  g_helper_result = g_helper();
  return 0;
}

// Resets the host, loads the inputs and makes one host call with as many inputs as args holds and
// one output. fn runs before this returns, so a closure may capture the caller's locals by
// reference. g_helper keeps the closure afterwards, when those references may dangle, so it must
// be replaced before another entry call.
static sim::CallResult run_helper(const std::vector<sim::Variable>& args, std::function<int()> fn,
                                  int* ok) {
  sim::reset();
  sim::set_inputs(args);
  g_helper = std::move(fn);
  g_helper_result = -1;
  sim::CallResult r = sim::call_entry(&run_helper_entry, 0, static_cast<int>(args.size()), 1);
  *ok = g_helper_result;
  return r;
}

// Covers both ends of the int range and the first integers beyond them: 2147483647 is accepted,
// 2147483648 is refused. An empty matrix gives the default, 42. For 2.5 and -2.5 the text names 2
// and -2, and a NaN is reported as a wrong integer, not as one too large.
TEST(IntegerReader, ConvertsOrRefusesWithTheHostMessages) {
  struct Case {
    sim::Variable arg;
    int ok;
    // Compared only when ok is 1; the zeros in the refused cases are fillers.
    int value;
    int code;
    std::string message;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {sim::scalar(7.0), 1, 7, 0, ""},
      {sim::empty_matrix(), 1, 42, 0, ""},
      {sim::scalar(2147483647.0), 1, INT_MAX, 0, ""},
      {sim::scalar(-2147483648.0), 1, INT_MIN, 0, ""},
      {sim::scalar(2.5), 0, 0, 999,
       "vantra_test: Wrong integer in argument #3: found 2.500000e+00 which is different from "
       "the closest integer 2.\n"},
      {sim::scalar(-2.5), 0, 0, 999,
       "vantra_test: Wrong integer in argument #3: found -2.500000e+00 which is different from "
       "the closest integer -2.\n"},
      {sim::scalar(2147483648.0), 0, 0, 999,
       "vantra_test: Too large integer value in argument #3: found 2.147484e+09 while maximum "
       "value is 2147483647.\n"},
      {sim::scalar(-2147483649.0), 0, 0, 999,
       "vantra_test: Too large integer value in argument #3: found -2.147484e+09 while minimum "
       "value is -2147483648.\n"},
      {sim::scalar(nan), 0, 0, 999,
       "vantra_test: Wrong integer in argument #3: found nan which is different from the closest "
       "integer -2147483648.\n"},
      {sim::dense(1, 2, {1, 2}), 0, 0, 204, "vantra_test: input 3 must be a scalar \n"},
      {sim::string_value("x"), 0, 0, 204,
       "vantra_test: input 3 must be a dense matrix of double\n"
       "vantra_test: Wrong type for input argument #3: A real integral scalar expected, a string "
       "given.\n"},
  };
  for (const Case& c : cases) {
    int value = -1, ok = -1;
    // Two fillers put the tested value at position 3, the number that the messages quote. The call
    // passes position 3, an input count of 3 and the default 42.
    sim::CallResult r = run_helper({sim::scalar(0), sim::scalar(0), c.arg}, [&] {
      return vantra_getScalarIntegerFromScalarDouble(kName, 3, 3, 42, &value);
    }, &ok);
    EXPECT_EQ(ok, c.ok) << c.message;
    EXPECT_EQ(r.error_code, c.code) << c.message;
    EXPECT_EQ(r.error_message, c.message);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The input count of 2 is below position 3, so the helper must give the default 11 without raising
// an error.
TEST(IntegerReader, AbsentArgumentSelectsDefault) {
  int value = -1, ok = -1;
  sim::CallResult r = run_helper({sim::scalar(0), sim::scalar(0)}, [&] {
    return vantra_getScalarIntegerFromScalarDouble(kName, 3, 2, 11, &value);
  }, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(value, 11);
}

// The first line ends in a blank before the newline, while the integer reader's line for the same
// refusal has none. The texts are compared exactly, so merging the two messages would break one of
// the tests.
TEST(RealReader, RefusesNonDoubleWithTrailingBlank) {
  double value = 0;
  int ok = -1;
  sim::CallResult r = run_helper({sim::scalar(0), sim::scalar(0), sim::string_value("s")}, [&] {
    return vantra_getScalarDouble(kName, 3, 3, 1.0, &value);
  }, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r.error_code, 204);
  EXPECT_EQ(r.error_message,
            "vantra_test: input 3 must be a dense matrix of double \n"
            "vantra_test: Wrong type for input argument #3: A real scalar expected, a string given.\n");
}

// The limits themselves are accepted although the messages say "<" and ">": 0 and 1 pass, -0.5 and
// 1.5 do not. Every ordered comparison with NaN is false, so a check that refuses v < 0 or v > 1
// lets NaN through; rewriting it as !(v >= 0 && v <= 1) would change that result.
TEST(Tolerance, BoundsAreInclusiveAndNaNPasses) {
  struct Case {
    double v;
    int ok;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0.0, 1, ""},
      {1.0, 1, ""},
      {std::numeric_limits<double>::quiet_NaN(), 1, ""},
      {1.5, 0, "vantra_test: Wrong value for input argument #5: Must be < 1.000000.\n"},
      {-0.5, 0, "vantra_test: Wrong value for input argument #5: Must be > 0.000000.\n"},
  };
  for (const Case& c : cases) {
    double tol = -1;
    int ok = -1;
    // Four fillers put the tested value at position 5.
    std::vector<sim::Variable> args(4, sim::scalar(0));
    args.push_back(sim::scalar(c.v));
    sim::CallResult r = run_helper(args, [&] { return vantra_getArgumentTol(kName, 5, &tol); }, &ok);
    EXPECT_EQ(ok, c.ok) << c.v;
    EXPECT_EQ(r.error_message, c.message);
    if (!c.ok) {
      EXPECT_EQ(r.error_code, 204);
    }
  }
  // This helper is given no input count, so it is the host call with two inputs that makes
  // position 5 absent; the default is then 1e-6.
  double tol = 0;
  int ok = -1;
  run_helper({sim::scalar(0), sim::scalar(0)}, [&] { return vantra_getArgumentTol(kName, 5, &tol); },
             &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(tol, 1e-6);
}

// With sizes 9 and 5 and no fourth input, the default is min(9, 5) = 5. The second call fills
// position 3 with an empty matrix so that -1 lands at position 4.
TEST(Maxiter, DefaultsToSmallerDimensionAndRefusesNegative) {
  int maxit = -1, ok = -1;
  run_helper({sim::scalar(0), sim::scalar(0)},
             [&] { return vantra_getArgumentMaxiter(kName, 4, 9, 5, &maxit); }, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(maxit, 5);
  sim::CallResult r = run_helper({sim::scalar(0), sim::scalar(0), sim::empty_matrix(), sim::scalar(-1)},
                                 [&] { return vantra_getArgumentMaxiter(kName, 4, 9, 5, &maxit); }, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r.error_message, "vantra_test: Wrong value for input argument #4: Must be > 0.\n");
}

// Input 2 must be a dense column of 3 rows. The 1 x 3 case holds the right number of values but is
// refused for its shape, the 2 x 1 case is a column but is refused for its length, and the sparse
// one is refused for its type before either of these matters.
TEST(RightHandSide, ShapeChecksInOrder) {
  struct Case {
    sim::Variable b;
    std::string message;
  };
  const std::vector<Case> cases = {
      {sim::dense(3, 1, {1, 2, 3}), ""},
      {sim::dense(1, 3, {1, 2, 3}), "vantra_test: input 2 must be a vector \n"},
      {sim::dense(2, 1, {1, 2}), "vantra_test: input 2 must have the same row length than input 1 \n"},
      {sim::sparse_from_dense(3, 1, {1, 2, 3}),
       "vantra_test: input 2 must be a dense matrix \n"
       "vantra_test: Wrong type for input argument #2: A real column vector expected, a real sparse "
       "matrix given.\n"},
  };
  for (const Case& c : cases) {
    int rows = 0, cols = 0, ok = -1;
    double* values = nullptr;
    sim::CallResult r = run_helper({sim::scalar(0), c.b}, [&] {
      return vantra_getvector(kName, 2, 3, &rows, &cols, &values);
    }, &ok);
    EXPECT_EQ(ok, c.message.empty() ? 1 : 0);
    EXPECT_EQ(r.error_message, c.message);
    if (ok == 1) {
      // The pointer is read after the host call has returned, so the values must outlive the call.
      EXPECT_EQ(values[2], 3.0);
    }
  }
}

// The rows hold 2, 0 and 1 entries, so the row pointers are the running sums 0, 2, 2, 3; the empty
// row shows as ptr[1] == ptr[2]. The column positions are converted in the host's own storage, so
// code that hands the matrix back must restore them.
TEST(SparseInput, ConvertsInPlaceAndBuildsRowPointers) {
  // 3 x 3 with an empty middle row.
  sim::Variable a = sim::sparse_from_triplets(3, 3, {0, 0, 2}, {0, 2, 1}, {1.0, 2.0, 3.0});
  int m, n, nnz, ok = -1;
  int *counts, *cols, *ptr;
  double* vals;
  run_helper({a}, [&] { return vantra_getmatrix(kName, 1, &m, &n, &nnz, &counts, &cols, &vals, &ptr); },
             &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(nnz, 3);
  EXPECT_EQ(ptr[0], 0);
  EXPECT_EQ(ptr[1], 2);
  EXPECT_EQ(ptr[2], 2);
  EXPECT_EQ(ptr[3], 3);
  // The host's own column positions became 0-based.
  const sim::Variable* held = sim::variable(1);
  EXPECT_EQ(held->col_pos, (std::vector<int>{0, 2, 1}));
  // The row pointers are a separate allocation that the caller releases with free; the other three
  // arrays are not freed here.
  std::free(ptr);
}

TEST(SparseInput, RefusesDenseAndReportsFailedHostCalls) {
  int m, n, nnz, ok = -1;
  int *counts, *cols, *ptr;
  double* vals;
  sim::CallResult r = run_helper({sim::dense(1, 1, {1})}, [&] {
    return vantra_getmatrix(kName, 1, &m, &n, &nnz, &counts, &cols, &vals, &ptr);
  }, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r.error_code, 204);
  EXPECT_EQ(r.error_message,
            "vantra_test: input 1 must be a sparse matrix \n"
            "vantra_test: Wrong type for input argument #1: A real sparse matrix expected, a real "
            "matrix given.\n");

  // The fail point has to be set between the reset and the call, and run_helper leaves no room for
  // that, so its steps are written out here.
  sim::reset();
  sim::set_inputs({sim::sparse_from_dense(1, 1, {1})});
  sim::set_fail_point(sim::FailPoint::GetSparse);
  g_helper = [&] { return vantra_getmatrix(kName, 1, &m, &n, &nnz, &counts, &cols, &vals, &ptr); };
  r = sim::call_entry(&run_helper_entry, 0, 1, 1);
  EXPECT_EQ(g_helper_result, 0);
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(r.error_message.empty());
  // The single entry is in the first column, which the host counts as 1. Still finding 1 shows
  // that a failed fetch leaves the positions unconverted.
  EXPECT_EQ(sim::variable(1)->col_pos, (std::vector<int>{1}));
}

TEST(Allocation, NegativeCountIsOutOfMemory) {
  int ok = -1;
  // A non-null start value, never dereferenced, makes the null check below prove that the helper
  // itself clears the pointer when it fails.
  double* p = reinterpret_cast<double*>(1);
  sim::CallResult r = run_helper({}, [&] { return vantra_allocDoubleVector(kName, -1, &p); }, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(r.error_code, 112);
  EXPECT_EQ(r.error_message, "vantra_test: No more memory.\n");
}

// Here a result of 0 does not mean a refusal: the text goes to the console and the call is not
// marked as failed.
TEST(Warning, PrintsTwoLines) {
  int ok = -1;
  sim::CallResult r = run_helper({}, [&] { return vantra_warningNonconvergence(kName); }, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.console, "vantra_test: Warning :\nAlgorithm did not converge.\n");
}
