// Matrix Market reader: field and symmetry variants, comments with tabs, the
// dense right-hand side, malformed files rejected with the line, and every
// Matrix Market file of the shared corpus.
#include "tools/vantra-solve/mm_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/vantra-solve/sparse_rows.h"

namespace vantra_solve {
namespace {

// Feeds small Matrix Market texts through string streams to read_mm_matrix and read_mm_dense, then
// checks either the resulting numbers or the error message. For accepted coordinate files,
// entries_of() flattens the triplets into Entry records with zero-based indices, and
// expect_entries() compares them in order. Rejected files are mostly listed in tables that pair a
// text or value with the message it must produce, where the number after the file name is a
// one-based line. The last test reads real files from a data directory and is skipped when that
// data is absent.
struct Entry {
  int i, j;
  double v;
};

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot be used in a
// function that returns one. After a failed read the caller therefore still gets whatever p holds.
// The shape is written out just for callers that pass m and n.
std::vector<Entry> entries_of(const std::string& text, int* m = nullptr, int* n = nullptr) {
  std::istringstream in(text);
  Problem p;
  std::string error;
  EXPECT_TRUE(read_mm_matrix(in, "t.mtx", p, error)) << error;
  if (m != nullptr) *m = p.m;
  if (n != nullptr) *n = p.n;
  std::vector<Entry> out;
  for (std::size_t k = 0; k < p.row.size(); ++k) out.push_back({p.row[k], p.col[k], p.val[k]});
  return out;
}

// Order counts as well as content, and values are compared exactly. The size check is an ASSERT so
// that the loop cannot index past the end of a shorter want; it leaves this helper, not the
// calling test.
void expect_entries(const std::vector<Entry>& got, const std::vector<Entry>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].i, want[k].i) << "entry " << k;
    EXPECT_EQ(got[k].j, want[k].j) << "entry " << k;
    EXPECT_EQ(got[k].v, want[k].v) << "entry " << k;
  }
}

TEST(MatrixMarketReader, ReadsRealGeneralWithCommentsTabsAndCrLf) {
  int m = 0, n = 0;
  // Line endings are mixed on purpose of coverage: CR LF down to the first entry, plain LF after
  // it. The blank line before the sizes and the comment between entries must not be counted as
  // entries, and "3 2" must come back as row 2, column 1.
  auto e = entries_of(
      "%%MatrixMarket matrix coordinate real general\r\n"
      "%\tcomment\twith tabs\r\n"
      "\r\n"
      "3 2 3\r\n"
      "1\t1\t2.5\r\n"
      "% a comment between entries\n"
      "  3 2 -1e-3\n"
      "2 1 0\n",
      &m, &n);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(n, 2);
  expect_entries(e, {{0, 0, 2.5}, {2, 1, -1e-3}, {1, 0, 0.0}});  // the stored zero is kept
}

TEST(MatrixMarketReader, PatternEntriesAreOnes) {
  // The file gives positions alone, so each value has to be supplied as 1.0.
  expect_entries(entries_of("%%MatrixMarket matrix coordinate pattern general\n2 2 2\n1 2\n2 1\n"),
                 {{0, 1, 1.0}, {1, 0, 1.0}});
}

TEST(MatrixMarketReader, IntegerFieldAndCaseInsensitiveBanner) {
  expect_entries(
      entries_of("%%MatrixMarket MATRIX Coordinate INTEGER General\n2 3 2\n1 3 -7\n2 2 28000000\n"),
      {{0, 2, -7.0}, {1, 1, 28000000.0}});
}

TEST(MatrixMarketReader, SymmetricStorageIsMirrored) {
  // Each off-diagonal entry is followed at once by its mirror, while a diagonal entry appears
  // once, so three stored lines give five entries. The skew case negates the mirror: 3 at row 2,
  // column 1 brings -3 at row 1, column 2.
  expect_entries(
      entries_of("%%MatrixMarket matrix coordinate real symmetric\n3 3 3\n1 1 4\n3 1 2\n3 2 -1\n"),
      {{0, 0, 4.0}, {2, 0, 2.0}, {0, 2, 2.0}, {2, 1, -1.0}, {1, 2, -1.0}});
  expect_entries(entries_of("%%MatrixMarket matrix coordinate pattern symmetric\n2 2 1\n2 1\n"),
                 {{1, 0, 1.0}, {0, 1, 1.0}});
  expect_entries(entries_of("%%MatrixMarket matrix coordinate real skew-symmetric\n2 2 1\n2 1 3\n"),
                 {{1, 0, 3.0}, {0, 1, -3.0}});
}

TEST(MatrixMarketReader, RepeatedPositionsAreSummedInFileOrder) {
  std::istringstream in(
      "%%MatrixMarket matrix coordinate real general\n2 2 3\n2 2 1\n1 1 5\n2 2 0.5\n");
  Problem p;
  std::string error;
  ASSERT_TRUE(read_mm_matrix(in, "t", p, error)) << error;
  // Position (2, 2) appears twice, with 1 and 0.5, and must end as one entry of 1.5. Rows come out
  // in order although the file lists row 2 first, and ptr {0, 1, 2} gives each row one entry.
  SparseRows a = to_sparse_rows(p);
  EXPECT_EQ(a.ptr, (std::vector<long long>{0, 1, 2}));
  EXPECT_EQ(a.col, (std::vector<int>{0, 1}));
  EXPECT_EQ(a.val, (std::vector<double>{5.0, 1.5}));
}

TEST(MatrixMarketReader, DenseRightHandSideFromArrayOrCoordinate) {
  std::string error;
  // The same d takes all four reads, so the later checks also show that a read replaces the
  // previous shape and values.
  DenseMatrix d;
  std::istringstream array(
      "%%MatrixMarket matrix array real general\n% rhs\n3 1\n1.5\n-2\n\t4e1\n");
  ASSERT_TRUE(read_mm_dense(array, "b", d, error)) << error;
  EXPECT_EQ(d.rows, 3);
  EXPECT_EQ(d.cols, 1);
  EXPECT_EQ(d.values, (std::vector<double>{1.5, -2.0, 40.0}));

  std::istringstream coord("%%MatrixMarket matrix coordinate real general\n4 1 2\n3 1 7\n1 1 -1\n");
  ASSERT_TRUE(read_mm_dense(coord, "b", d, error)) << error;
  // Rows 2 and 4 are not listed in the file and must be filled with zero; the listed rows arrive
  // out of order.
  EXPECT_EQ(d.values, (std::vector<double>{-1.0, 0.0, 7.0, 0.0}));

  // A 1 x 3 row is kept as it is: its shape is the command's to judge.
  std::istringstream row("%%MatrixMarket matrix array real general\n1 3\n1\n2\n3\n");
  ASSERT_TRUE(read_mm_dense(row, "b", d, error)) << error;
  EXPECT_EQ(d.rows, 1);
  EXPECT_EQ(d.cols, 3);

  // Symmetric array storage: lower triangle column by column.
  std::istringstream sym("%%MatrixMarket matrix array real symmetric\n2 2\n1\n2\n3\n");
  ASSERT_TRUE(read_mm_dense(sym, "b", d, error)) << error;
  // Three stored values expand to the full four: the 2 below the diagonal is repeated above it.
  EXPECT_EQ(d.values, (std::vector<double>{1.0, 2.0, 2.0, 3.0}));
}

// One rejected text; what labels the case in failure output, since the loop shares a single set of
// checks.
struct Malformed {
  const char* what;
  const char* text;
  const char* expected;  // the start of the message, which names the line
};

TEST(MatrixMarketReader, RejectsMalformedFilesNamingTheLine) {
  const Malformed cases[] = {
      {"empty file", "", "t:1: empty file"},
      {"no banner", "3 3 1\n1 1 1\n", "t:1: not a Matrix Market file"},
      {"short banner", "%%MatrixMarket matrix coordinate real\n1 1 0\n", "t:1: banner must read"},
      {"complex field", "%%MatrixMarket matrix coordinate complex general\n1 1 0\n",
       "t:1: field 'complex'"},
      {"hermitian", "%%MatrixMarket matrix coordinate real hermitian\n1 1 0\n",
       "t:1: symmetry 'hermitian'"},
      {"pattern array", "%%MatrixMarket matrix array pattern general\n1 1\n",
       "t:1: field 'pattern'"},
      {"no size line", "%%MatrixMarket matrix coordinate real general\n% only comments\n",
       "t:3: end of file before the size line"},
      {"size line short", "%%MatrixMarket matrix coordinate real general\n%\n3 3\n",
       "t:3: size line must read"},
      {"size not a number", "%%MatrixMarket matrix coordinate real general\n3 x 1\n",
       "t:2: sizes must be whole"},
      {"negative size", "%%MatrixMarket matrix coordinate real general\n-3 3 1\n",
       "t:2: sizes must not be negative"},
      {"too many for the shape", "%%MatrixMarket matrix coordinate real general\n2 2 5\n",
       "t:2: more entries than a 2 x 2"},
      {"rows beyond int", "%%MatrixMarket matrix coordinate real general\n3000000000 1 0\n",
       "t:2: more than 2147483647"},
      {"symmetric not square", "%%MatrixMarket matrix coordinate real symmetric\n3 2 1\n",
       "t:2: a symmetric"},
      {"row out of range", "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 1\n3 1 1\n",
       "t:4: row 3 outside 1..2"},
      {"column zero", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 0 1\n",
       "t:3: column 0 outside 1..2"},
      {"value not a number", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 1 1.5x\n",
       "t:3: '1.5x' is not a finite decimal number"},
      {"integer with fraction",
       "%%MatrixMarket matrix coordinate integer general\n2 2 1\n1 1 1.5\n",
       "t:3: '1.5' is not an integer"},
      {"missing value", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 1\n",
       "t:3: entry must read 'ROW COLUMN VALUE'"},
      {"pattern with value", "%%MatrixMarket matrix coordinate pattern general\n2 2 1\n1 1 1\n",
       "t:3: entry must read 'ROW COLUMN'"},
      {"index with fraction", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1.0 1 1\n",
       "t:3: row and column"},
      {"too few entries", "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 1\n",
       "t:4: end of file after 1 of 2"},
      {"too many entries",
       "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 1 1\n% c\n2 2 1\n",
       "t:5: more entries than the 1 declared"},
      {"upper triangle in symmetric",
       "%%MatrixMarket matrix coordinate real symmetric\n2 2 1\n1 2 1\n",
       "t:3: entry above the diagonal"},
      {"diagonal in skew", "%%MatrixMarket matrix coordinate real skew-symmetric\n2 2 1\n1 1 1\n",
       "t:3: diagonal entry"},
  };
  for (const Malformed& c : cases) {
    std::istringstream in(c.text);
    Problem p;
    std::string error;
    EXPECT_FALSE(read_mm_matrix(in, "t", p, error)) << c.what;
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test. The rest of the message may change without breaking the table.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": got \"" << error << "\"";
  }
}

TEST(MatrixMarketReader, RejectsNulByteInsideAValue) {
  static const char kText[] = "%%MatrixMarket matrix coordinate real general\n1 1 1\n1 1 2\0\n";
  // The explicit length keeps the embedded NUL, where building the string from the pointer alone
  // would stop at it. Subtracting 1 drops the terminator that the compiler adds to the literal.
  std::istringstream in(std::string(kText, sizeof kText - 1));
  Problem p;
  std::string error;
  EXPECT_FALSE(read_mm_matrix(in, "t", p, error));
  // The value must be refused, not cut at the NUL and read as 2. The comparison ends at the 2,
  // before the part of the message that would show the NUL.
  EXPECT_EQ(error.rfind("t:3: '2", 0), 0u) << error;
}

TEST(MatrixMarketReader, ArrayRightHandSideWithMissingValueNamesTheLine) {
  std::istringstream in("%%MatrixMarket matrix array real general\n3 1\n1\n2 3\n");
  DenseMatrix d;
  std::string error;
  EXPECT_FALSE(read_mm_dense(in, "b", d, error));
  EXPECT_EQ(error, "b:4: array entry must be a single value");
}

TEST(MatrixMarketReader, UnreadableFileIsReported) {
  Problem p;
  std::string error;
  EXPECT_FALSE(read_mm_matrix_file("/nonexistent/dir/a.mtx", p, error));
  // The tail is the system's text for a missing file, so this exact match depends on the
  // platform's wording.
  EXPECT_EQ(error,
            "/nonexistent/dir/a.mtx: cannot open file for reading: No such file or directory");
}

// Values a double cannot hold, or that are not written in decimal, are
// refused in every field and format; the smallest magnitudes round to zero.
TEST(MatrixMarketReader, RefusesNonFiniteOverflowingAndNonDecimalValues) {
  struct Case {
    const char* value;
    const char* reason;
  };
  // The largest finite double is about 1.797e308, so -1.8e308 is well formed but out of range and
  // gets the other reason. "1e" and "1e+" lack exponent digits, and "." has no digits at all.
  const Case cases[] = {
      {"nan", "is not a finite decimal number"},   {"NaN", "is not a finite decimal number"},
      {"inf", "is not a finite decimal number"},   {"-Infinity", "is not a finite decimal number"},
      {"0x10", "is not a finite decimal number"},  {"0x1p3", "is not a finite decimal number"},
      {"1e999", "is too large for a double"},      {"-1.8e308", "is too large for a double"},
      {"1e", "is not a finite decimal number"},    {".", "is not a finite decimal number"},
      {"1.5.2", "is not a finite decimal number"}, {"1,5", "is not a finite decimal number"},
      {"+-1", "is not a finite decimal number"},   {"1e+", "is not a finite decimal number"},
  };
  for (const Case& c : cases) {
    const std::string expected = std::string("'") + c.value + "' " + c.reason;
    {
      std::istringstream in(std::string("%%MatrixMarket matrix coordinate real general\n2 2 1\n"
                                        "1 1 ") +
                            c.value + "\n");
      Problem p;
      std::string error;
      EXPECT_FALSE(read_mm_matrix(in, "a", p, error)) << c.value;
      EXPECT_EQ(error, "a:3: " + expected);
    }
    {
      std::istringstream in(std::string("%%MatrixMarket matrix array real general\n2 1\n1\n") +
                            c.value + "\n");
      DenseMatrix d;
      std::string error;
      EXPECT_FALSE(read_mm_dense(in, "b", d, error)) << c.value;
      EXPECT_EQ(error, "b:4: " + expected);
    }
  }
  // The accepted side of the rule: 1e-400 is below the smallest subnormal double and becomes 0, a
  // plus sign is allowed, and digits may be missing on one side of the point.
  std::istringstream in("%%MatrixMarket matrix array real general\n3 1\n1e-400\n-.5\n+2.E1\n");
  DenseMatrix d;
  std::string error;
  ASSERT_TRUE(read_mm_dense(in, "b", d, error)) << error;
  EXPECT_EQ(d.values, (std::vector<double>{0.0, -0.5, 20.0}));
}

// A dense header claims far more values than the file holds: the shortfall is
// found before the block is allocated (the symmetric form once allocated
// 16 GiB here).
TEST(MatrixMarketReader, DenseSizeIsCheckedAgainstTheValuesPresent) {
  // 46340 x 46340 is 2147395600 elements, just under the int limit, so the sizes themselves are
  // acceptable and the single value present is what must cause the refusal.
  for (const char* symmetry : {"general", "symmetric"}) {
    std::istringstream in(std::string("%%MatrixMarket matrix array real ") + symmetry +
                          "\n46340 46340\n1.5\n");
    DenseMatrix d;
    std::string error;
    EXPECT_FALSE(read_mm_dense(in, "b", d, error));
    // The prefix stops before the declared count, so one check serves both symmetries.
    EXPECT_EQ(error.rfind("b:4: end of file after 1 of ", 0), 0u) << error;
    // Capacity is tested because size would not reveal memory that was reserved and left unfilled.
    // The bound is 2097152 doubles, or 16 MiB.
    EXPECT_LT(d.values.capacity(), std::size_t(1) << 21) << symmetry;
  }
}

// Every Matrix Market file of the corpus, with its shape and stored count.
TEST(MatrixMarketReader, ReadsEveryCorpusFile) {
  const std::string dir = std::string(VANTRA_DATA_DIR);
  // One file stands for the whole data set: if it is missing the test is skipped, but if it is
  // there, any other listed file that cannot be read is a failure.
  if (!std::ifstream(dir + "/mm/illc1850.mtx")) GTEST_SKIP() << "shared data not found at " << dir;
  struct Known {
    const char* file;
    int m, n;
    long long nnz;
  };
  const Known matrices[] = {
      {"mm/abb313.mtx", 313, 176, 1557},
      {"mm/ash219.mtx", 219, 85, 438},
      {"mm/ash958.mtx", 958, 292, 1916},
      {"mm/illc1033.mtx", 1033, 320, 4732},
      {"mm/illc1850.mtx", 1850, 712, 8758},
      {"mm/well1033.mtx", 1033, 320, 4732},
      {"mm/well1850.mtx", 1850, 712, 8758},
      {"mm/lp_e226.mtx", 223, 472, 2768},
      {"mm/lp_share1b.mtx", 117, 253, 1179},
      {"large/Franz6_id1959_aug.mtx", 10592, 3016, 48472},
      {"large/Groebner_id2003_aug.mtx", 4967, 2456, 173670},
      {"large/arrow.mtx", 46500, 46500, 139498},
      {"large/bayer10.mtx", 13436, 13436, 94926},
  };
  for (const Known& k : matrices) {
    Problem p;
    std::string error;
    // An ASSERT, so the first unreadable file ends the test instead of comparing the shape of a
    // failed read.
    ASSERT_TRUE(read_mm_matrix_file(dir + "/" + k.file, p, error)) << error;
    EXPECT_EQ(p.m, k.m) << k.file;
    EXPECT_EQ(p.n, k.n) << k.file;
    EXPECT_EQ(static_cast<long long>(p.val.size()), k.nnz) << k.file;
    // Repeated positions would be summed into one, making this count smaller than the number of
    // triplets checked above.
    EXPECT_EQ(to_sparse_rows(p).nnz(), k.nnz) << k.file << " has no repeated positions";
  }
  for (const char* rhs : {"mm/illc1033_rhs1.mtx", "mm/illc1850_rhs1.mtx", "mm/well1033_rhs1.mtx",
                          "mm/well1850_rhs1.mtx"}) {
    DenseMatrix d;
    std::string error;
    ASSERT_TRUE(read_mm_dense_file(dir + "/" + rhs, d, error)) << error;
    EXPECT_EQ(d.cols, 1) << rhs;
    // With a single column, the number of values must equal the number of rows.
    EXPECT_EQ(static_cast<long long>(d.values.size()), d.rows) << rhs;
  }
}

}  // namespace
}  // namespace vantra_solve
