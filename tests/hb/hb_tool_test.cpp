// The Harwell-Boeing source of vantra-solve: triplets with symmetric storage
// expanded, patterns as ones, b from the first full right-hand side, and the
// reader's message as the error of a file it cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/hb/hb_test_util.h"
#include "tools/vantra-solve/problem.h"

namespace fs = std::filesystem;

namespace {

const fs::path kHB = fs::path(VANTRA_DATA_DIR) / "hb";

// A wrapper for corpus files by bare name; p and error belong to the caller, and the tests below
// reuse both from one read to the next.
bool read(const std::string& name, Problem& p, std::string& error) {
  return read_hb_problem((kHB / name).string(), p, error);
}

}  // namespace

TEST(HBToolSource, UnsymmetricFileGivesTripletsAndRightHandSide) {
  if (!fs::is_directory(kHB)) GTEST_SKIP() << "no corpus at " << kHB;
  Problem p;
  std::string error;
  ASSERT_TRUE(read("well1033.rra", p, error)) << error;
  EXPECT_EQ(p.m, 1033);
  EXPECT_EQ(p.n, 320);
  EXPECT_EQ(p.val.size(), 4732u);
  EXPECT_TRUE(p.b_from_file);
  EXPECT_EQ(p.b.size(), 1033u);
  EXPECT_NE(p.title.find("WELL1033"), std::string::npos);
}

TEST(HBToolSource, SymmetricAndPatternStorageIsExpanded) {
  if (!fs::is_directory(kHB)) GTEST_SKIP() << "no corpus at " << kHB;
  Problem p;
  std::string error;
  ASSERT_TRUE(read("bcsstk01.rsa", p, error)) << error;
  // The file stores one triangle with a full diagonal of 48, so 224 stored entries become 2 * 224
  // - 48 = 400.
  EXPECT_EQ(p.val.size(), 400u);
  EXPECT_FALSE(p.b_from_file);
  // Read into the same p, so 160 entries rather than 560 show that a read replaces the former
  // triplets.
  ASSERT_TRUE(read("can_24.psa", p, error)) << error;
  EXPECT_EQ(p.val.size(), 160u);
  for (double v : p.val) EXPECT_EQ(v, 1.0);
}

TEST(HBToolSource, UnusableFilesGiveAnErrorInsteadOfExiting) {
  if (!fs::is_directory(kHB)) GTEST_SKIP() << "no corpus at " << kHB;
  Problem p;
  std::string error;
  // The first letter of the extension marks the values (c for complex), the last the storage (e
  // for elemental).
  EXPECT_FALSE(read("young3c.csa", p, error));
  EXPECT_NE(error.find("complex"), std::string::npos);
  EXPECT_FALSE(read("lock1074.pse", p, error));
  EXPECT_NE(error.find("elemental"), std::string::npos);

  hb_test::ScratchDir dir;
  // The text ends after the line of counts, so the header's remaining lines are absent.
  const std::string bad = dir.write("bad.rua", "title\n  1 1 1 1 0\n");
  EXPECT_FALSE(read_hb_problem(bad, p, error));
  EXPECT_EQ(error, "Cannot complete reading file information.");
}
