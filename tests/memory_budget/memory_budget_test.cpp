// The memory budget: strict sizes, the limit a command takes from the
// environment, and checked charges against nested scopes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "common/memory_budget.h"

namespace {

using vantra::MemoryBudgetExceeded;
using vantra::MemoryCharge;
using vantra::MemoryScope;

// Held in 64 bits so that products stay exact: 2 * KiB * KiB * KiB is 2^31, one more than a 32-bit
// int can hold.
constexpr std::uint64_t KiB = 1024;

TEST(MemorySize, ParsesWholeBytesWithBinarySuffixes) {
  const struct {
    const char* text;
    std::uint64_t bytes;
  } good[] = {{"1", 1},           {"512", 512},        {"4K", 4 * KiB},
              {"4k", 4 * KiB},    {"3M", 3 * KiB * KiB}, {"2g", 2 * KiB * KiB * KiB},
              {"18446744073709551615", UINT64_MAX}};
  for (const auto& c : good) {
    // No row expects 7, so a parser that returned true without storing a result would fail the
    // next check.
    std::uint64_t b = 7;
    EXPECT_TRUE(vantra::parse_memory_size(c.text, &b)) << c.text;
    EXPECT_EQ(b, c.bytes) << c.text;
  }
}

// The two long numbers overflow in different places: 18446744073709551616 is 2^64 and already too
// large as digits, while 17179869184G has digits that fit (2^34) and passes 2^64 only once
// multiplied by 2^30.
TEST(MemorySize, RefusesAnythingElse) {
  const char* bad[] = {"",    "0",   "0K",   "-1",  "+5",   " 5",     "5 ",  "5KB", "5k5",
                       "1.5G", "G",  "5T",   "0x10", "18446744073709551616", "17179869184G",
                       "1e9"};
  for (const char* t : bad) {
    std::uint64_t b = 7;
    EXPECT_FALSE(vantra::parse_memory_size(t, &b)) << '"' << t << '"';
    // A refusal must leave the caller's value as it was.
    EXPECT_EQ(b, 7u) << t;
  }
  // With both pointers null, the refusal has to come before anything is stored.
  EXPECT_FALSE(vantra::parse_memory_size(nullptr, nullptr));
}

// Sets VANTRA_MEMORY_LIMIT for the scope of a test and puts it back.
class LimitVariable {
 public:
  // A null value removes the variable, while "" sets it to an empty string; the two are different
  // states of the environment.
  explicit LimitVariable(const char* value) {
    const char* old = std::getenv("VANTRA_MEMORY_LIMIT");
    had_ = old != nullptr;
    // Copied now, because the pointer from getenv may stop being valid once setenv or unsetenv
    // runs.
    if (had_) old_ = old;
    if (value != nullptr)
      setenv("VANTRA_MEMORY_LIMIT", value, 1);
    else
      unsetenv("VANTRA_MEMORY_LIMIT");
  }
  // Runs also when a failed ASSERT leaves the test early, so later tests see the environment as it
  // was.
  ~LimitVariable() {
    if (had_)
      setenv("VANTRA_MEMORY_LIMIT", old_.c_str(), 1);
    else
      unsetenv("VANTRA_MEMORY_LIMIT");
  }

 private:
  // Tells a variable that was unset from one that was set but empty; old_ is empty in both cases.
  bool had_ = false;
  std::string old_;
};

TEST(CommandBudget, TakesTheVariableOrHalfTheAvailableMemory) {
  {
    LimitVariable v("64M");
    vantra::BudgetChoice b;
    std::string error;
    ASSERT_TRUE(vantra::command_memory_budget(&b, &error));
    EXPECT_EQ(b.bytes, 64 * KiB * KiB);
    EXPECT_EQ(b.source, "VANTRA_MEMORY_LIMIT");
  }
  // The cast gives both list elements the type const char*, without which the loop's list type
  // could not be deduced. An unset and an empty variable must lead to the same default.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    LimitVariable v(unset);
    vantra::BudgetChoice b;
    std::string error;
    ASSERT_TRUE(vantra::command_memory_budget(&b, &error));
    const std::uint64_t avail = vantra::available_memory();
    // Zero stands for an unknown amount, in which case a fixed budget replaces the half.
    if (avail == 0) {
      EXPECT_EQ(b.bytes, vantra::kFallbackBudget);
    } else {
      // Read at a slightly different moment: within 1/8 of half of it.
      EXPECT_NEAR(static_cast<double>(b.bytes), avail / 2.0, avail / 16.0);
    }
  }
}

TEST(CommandBudget, RefusesAMalformedVariableClearly) {
  LimitVariable v("lots");
  vantra::BudgetChoice b;
  std::string error;
  EXPECT_FALSE(vantra::command_memory_budget(&b, &error));
  // The message has to quote the variable with its offending value and name the accepted suffixes.
  EXPECT_NE(error.find("VANTRA_MEMORY_LIMIT=\"lots\""), std::string::npos) << error;
  EXPECT_NE(error.find("K, M or G"), std::string::npos) << error;
}

TEST(AvailableMemory, IsKnownOnThisSystem) { EXPECT_GT(vantra::available_memory(), 0u); }

TEST(MemoryScope, ChargesWithinTheLimitAndGivesBack) {
  MemoryScope scope(100 * KiB, "a test limit");
  EXPECT_EQ(MemoryScope::current(), &scope);
  {
    MemoryCharge a(40 * KiB, "a", nullptr);
    MemoryCharge b(60 * KiB, "b", nullptr);
    // 40 + 60 reaches the limit exactly, which is still allowed.
    EXPECT_EQ(scope.used(), 100 * KiB);
    b.resize(10 * KiB, "b", nullptr);
    EXPECT_EQ(scope.used(), 50 * KiB);
    // Moving hands the 40 KiB over; were it charged a second time, the use would be 90 KiB.
    MemoryCharge c(std::move(a));
    EXPECT_EQ(scope.used(), 50 * KiB);
  }
  EXPECT_EQ(scope.used(), 0u);
  // The peak keeps the highest use, from before b shrank, and does not fall as charges are
  // returned.
  EXPECT_EQ(scope.peak(), 100 * KiB);
}

TEST(MemoryScope, RefusesAStepBeyondTheLimitWithAnExplanation) {
  MemoryScope scope(100 * KiB, "a test limit");
  MemoryCharge a(90 * KiB, "a", nullptr);
  try {
    MemoryCharge b(20 * KiB, "the factor Z", "Use a larger droptol");
    FAIL() << "no exception";
  } catch (const std::bad_alloc& e) {
    // Takes the std::bad_alloc base, so a handler need not know the derived type; for a plain
    // bad_alloc it returns null, as checked at the end.
    const char* why = vantra::memory_explanation(e);
    ASSERT_NE(why, nullptr);
    const std::string text = why;
    EXPECT_NE(text.find("The factor Z needs 20 KiB more"), std::string::npos) << text;
    EXPECT_NE(text.find("100 KiB memory budget (a test limit)"), std::string::npos) << text;
    EXPECT_NE(text.find("are in use. Use a larger droptol, or raise VANTRA_MEMORY_LIMIT."),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(scope.used(), 90 * KiB);  // the refused step took nothing
  // grow takes the increase, not the new total: 90 + 11 is 101 KiB, one over the limit, and the
  // charge must keep its old size.
  EXPECT_THROW(a.grow(11 * KiB, "a", nullptr), MemoryBudgetExceeded);
  EXPECT_EQ(a.bytes(), 90 * KiB);
  EXPECT_EQ(vantra::memory_explanation(std::bad_alloc()), nullptr);
}

TEST(MemoryScope, NestedScopeIsBoundedByTheOuterOne) {
  MemoryScope outer(100 * KiB, "outer");
  MemoryCharge held(70 * KiB, "held", nullptr);
  {
    MemoryScope inner(1000 * KiB, "inner");
    // The inner scope has ample room, but 70 + 40 = 110 KiB exceeds the outer limit. The refusal
    // must leave no trace in the inner count either, or it would read 70 instead of 30 below.
    EXPECT_THROW(MemoryCharge(40 * KiB, "x", nullptr), MemoryBudgetExceeded);
    MemoryCharge fits(30 * KiB, "x", nullptr);
    EXPECT_EQ(inner.used(), 30 * KiB);
    EXPECT_EQ(outer.used(), 100 * KiB);
  }
  EXPECT_EQ(MemoryScope::current(), &outer);
  EXPECT_EQ(outer.used(), 70 * KiB);
}

TEST(MemoryScope, ChargesOutliveTheirScopeAndCopiesChargeAgain) {
  MemoryScope outer(100 * KiB, "outer");
  MemoryCharge kept;
  {
    MemoryScope inner(50 * KiB, "inner");
    // The charge moves into a variable declared outside the inner scope, so it is still held when
    // that scope ends and the outer one must go on counting it.
    kept = MemoryCharge(40 * KiB, "kept", nullptr);
  }
  EXPECT_EQ(outer.used(), 40 * KiB);
  MemoryCharge copy(kept);
  EXPECT_EQ(outer.used(), 80 * KiB);
  // A third copy would need 120 KiB of the outer 100.
  EXPECT_THROW(MemoryCharge again(kept), MemoryBudgetExceeded);
  kept.release();
  EXPECT_EQ(outer.used(), 40 * KiB);
}

TEST(MemoryScope, WithoutAScopeNothingIsChecked) {
  // Needs every earlier scope in this process to have been closed.
  ASSERT_EQ(MemoryScope::current(), nullptr);
  MemoryCharge huge(UINT64_MAX / 2, "huge", nullptr);
  EXPECT_EQ(huge.bytes(), UINT64_MAX / 2);
}

TEST(MemorySize, FormatsForPeople) {
  EXPECT_EQ(vantra::format_bytes(12), "12 bytes");
  EXPECT_EQ(vantra::format_bytes(640 * KiB), "640 KiB");
  EXPECT_EQ(vantra::format_bytes(3 * KiB * KiB / 2), "1.5 MiB");
  EXPECT_EQ(vantra::format_bytes(4 * KiB * KiB * KiB), "4.0 GiB");
  // 1000 KiB is about 0.98 MiB, so the larger unit takes over before a full 1024 KiB is reached.
  EXPECT_EQ(vantra::format_bytes(1000 * KiB), "1.0 MiB");
}

}  // namespace
