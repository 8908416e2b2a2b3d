// The dispatch entry and the host's count checks.
#include <gtest/gtest.h>

#include <cstring>

#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "host/sim/host_sim.h"

namespace sim = host::sim;

// Rows count from 1, so row 1 is compared with expected[0]. The loop runs to kVantraCommandCount,
// so a command added to the table needs its name added here in the same position, or the index
// runs past the array.
TEST(Entry, TableNamesFollowTheCommandOrder) {
  const char* expected[] = {"vantra_gmresba",     "vantra_gmresab",     "vantra_rifgmresba",
                            "vantra_rifgmresab",  "vantra_grevgmresba", "vantra_grevgmresab",
                            "vantra_nrsorgmresba", "vantra_lsq"};
  for (int row = 1; row <= kVantraCommandCount; ++row)
    EXPECT_STREQ(vantra_commandName(row), expected[row - 1]);
  // Row 0 and the row just past the last one must both give a null name, not a read outside the
  // table.
  EXPECT_EQ(vantra_commandName(0), nullptr);
  EXPECT_EQ(vantra_commandName(kVantraCommandCount + 1), nullptr);
}

TEST(Entry, NegativeInputCountBecomesZeroAndUnknownRowsReturn) {
  sim::reset();
  host::com_.rhs = -3;
  // 99 is past the last row, so no command runs and the call still returns 0; the count of -3 must
  // be raised to 0 all the same.
  host::com_.fin = 99;
  EXPECT_EQ(vantragate_(), 0);
  EXPECT_EQ(host::com_.rhs, 0);
}

TEST(Entry, StoresTheCommandNameInTheContext) {
  sim::reset();
  sim::call_with_counts(7, 0, 1);  // refused by the count check, but dispatched
  // A null context after the call is taken to mean that row 7 has no command in this build; the
  // skip also keeps the next line from dereferencing null.
  if (host::pvApiCtx == nullptr) GTEST_SKIP() << "the NR-SOR command is not built";
  EXPECT_STREQ(static_cast<host::StrCtx*>(host::pvApiCtx)->pstName, "vantra_nrsorgmresba");
}

TEST(CountChecks, UseTheHostTextsAndCodes) {
  static char name[] = "f";
  struct Case {
    int rhs, lhs, lo, hi;
    bool input;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {1, 1, 2, 5, true, 77, "f: Wrong number of input argument(s): 2 to 5 expected.\n"},
      {3, 1, 2, 2, true, 77, "f: Wrong number of input argument(s): 2 expected.\n"},
      {2, 4, 1, 3, false, 78, "f: Wrong number of output argument(s): 1 to 3 expected.\n"},
      {2, 2, 1, 3, false, 0, ""},
  };
  for (const Case& c : cases) {
    // The lambda below captures nothing, and a static local can be named without a capture. It is
    // assigned in a separate statement because a static initializer would run for the first case
    // only.
    static Case current;
    current = c;
    sim::reset();
    sim::CallResult r = sim::call_entry(
        [] {
          int lo = current.lo, hi = current.hi;
          if (current.input) return host::checkrhs_(name, &lo, &hi, 1);
          return host::checklhs_(name, &lo, &hi, 1);
        },
        0, c.rhs, c.lhs);
    EXPECT_EQ(r.error_code, c.code);
    EXPECT_EQ(r.error_message, c.message);
  }
}
