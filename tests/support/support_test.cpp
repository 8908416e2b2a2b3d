// The shared test support: matrix files, triplet conversions, host variables
// and the fixed-seed generators that the suites build their cases from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/generators.h"
#include "tests/support/matrix_files.h"
#include "tests/support/triplets.h"

namespace {

using vantra_test::Symmetric;
using vantra_test::Triplets;

// Files written into a fresh temporary directory, removed at the end.
class MatrixFiles : public ::testing::Test {
 protected:
  // Runs before each test, so tests share no files. mkdtemp overwrites the X's in place, which is
  // why the pattern is a mutable string and is kept as the directory name afterwards.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantra-support-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // The error_code overload reports a failed removal through ec instead of throwing out of the
  // teardown.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The unnamed stream is destroyed at the end of its statement, so the text is flushed and the
  // file closed before the path is returned. Writing the same name again replaces the earlier
  // content.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

 private:
  std::string dir_;
};

TEST_F(MatrixFiles, CoordinateFileGivesZeroBasedEntriesInFileOrder) {
  // A comment, a blank line and a second comment stand before the size line, so skipping has to go
  // on past the first of them. The entries are in neither row nor column order, which shows that
  // the reader does not sort: "3 1 -1.5" must come out first, as (2, 0).
  const std::string path = write("a.mtx",
                                 "%%MatrixMarket matrix coordinate real general\n"
                                 "% comment\n\n% another\n"
                                 "3 2 3\n3 1 -1.5\n1 2 2\n2 1 4e-1\n");
  Triplets t;
  ASSERT_TRUE(vantra_test::read_mm_coordinate(path, &t));
  EXPECT_EQ(t.m, 3);
  EXPECT_EQ(t.n, 2);
  EXPECT_EQ(t.row, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(t.col, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(t.val, (std::vector<double>{-1.5, 2.0, 0.4}));
  // The ".mtx" ending must lead read_matrix_file to the same coordinate reader, hence the same
  // values.
  Triplets same;
  ASSERT_TRUE(vantra_test::read_matrix_file(path, &same));
  EXPECT_EQ(same.val, t.val);
}

TEST_F(MatrixFiles, PatternEntriesReadAsOneAndSymmetricFilesAreRefusedOrExpanded) {
  Triplets p;
  ASSERT_TRUE(vantra_test::read_mm_coordinate(
      write("p.mtx", "%%MatrixMarket matrix coordinate pattern general\n2 2 2\n1 1\n2 1\n"), &p));
  EXPECT_EQ(p.val, (std::vector<double>{1.0, 1.0}));

  // Three stored entries become five triplets: (0,0) stays single, "3 1 2" gives (2,0) and (0,2),
  // and "3 2 7" gives (2,1) and (1,2).
  const std::string sym = write("s.mtx",
                                "%%MatrixMarket matrix coordinate real symmetric\n"
                                "3 3 3\n1 1 5\n3 1 2\n3 2 7\n");
  Triplets t;
  // Without the third argument the default is Refuse, so the same file that is expanded next must
  // fail here.
  EXPECT_FALSE(vantra_test::read_mm_coordinate(sym, &t));
  ASSERT_TRUE(vantra_test::read_mm_coordinate(sym, &t, Symmetric::Expand));
  // each off-diagonal entry is followed by its mirror image
  EXPECT_EQ(t.row, (std::vector<int>{0, 2, 0, 2, 1}));
  EXPECT_EQ(t.col, (std::vector<int>{0, 0, 2, 1, 2}));
  EXPECT_EQ(t.val, (std::vector<double>{5, 2, 2, 7, 7}));
}

TEST_F(MatrixFiles, UnreadableCoordinateFilesAreRefused) {
  // The texts stop the reader at different checks: the first two at the banner, the short one when
  // the third entry cannot be extracted, the next two at the index range (row 3 of 2, column 0),
  // and the last in open_mm, which finds nothing but a comment after the banner.
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"array file", "%%MatrixMarket matrix array real general\n2 1\n1\n2\n"},
      {"complex values", "%%MatrixMarket matrix coordinate complex general\n1 1 1\n1 1 1 0\n"},
      {"fewer entries than counted",
       "%%MatrixMarket matrix coordinate real general\n2 2 3\n1 1 1\n2 2 1\n"},
      {"row out of range", "%%MatrixMarket matrix coordinate real general\n2 2 1\n3 1 1\n"},
      {"column zero", "%%MatrixMarket matrix coordinate real general\n2 2 1\n1 0 1\n"},
      {"no size line", "%%MatrixMarket matrix coordinate real general\n% only comments\n"},
  };
  // Each round overwrites the same bad.mtx; the label in the failure message tells which text was
  // in it.
  for (const auto& c : cases) {
    Triplets t;
    EXPECT_FALSE(vantra_test::read_mm_coordinate(write("bad.mtx", c.text), &t)) << c.what;
  }
  Triplets t;
  // The suffix is added to a path inside the fixture's directory, so the resulting name is known
  // not to exist.
  EXPECT_FALSE(vantra_test::read_mm_coordinate(write("x", "") + ".absent.mtx", &t));
}

TEST_F(MatrixFiles, ArrayFileGivesValuesInColumnOrder) {
  std::vector<double> v;
  int rows = 0, cols = 0;
  const std::string path =
      write("b.mtx", "%%MatrixMarket matrix array real general\n% c\n3 2\n1\n2\n3\n4\n5\n6.5\n");
  // With 3 rows, the values 1, 2, 3 are the first column and 4, 5, 6.5 the second.
  ASSERT_TRUE(vantra_test::read_mm_array(path, &v, &rows, &cols));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, 5, 6.5}));
  // Three values are declared and two present, so the third extraction fails.
  EXPECT_FALSE(vantra_test::read_mm_array(
      write("short.mtx", "%%MatrixMarket matrix array real general\n3 1\n1\n2\n"), &v));
  EXPECT_FALSE(vantra_test::read_mm_array(
      write("c.mtx", "%%MatrixMarket matrix coordinate real general\n1 1 1\n1 1 1\n"), &v));
  // A null target is fine here because read_hb returns false for an absent file before it uses the
  // pointer.
  EXPECT_FALSE(vantra_test::read_hb(write("x", "") + ".absent.rua", nullptr));
}

// 3 x 3 with entries added out of order and a duplicate at (0, 2).
Triplets unordered() { return Triplets{3, 3, {2, 0, 0, 0, 1}, {0, 2, 0, 2, 1}, {1, 2, 3, 4, 5}}; }

// The duplicates at (0, 2) hold 2 and then 4. Both sorts must keep them in that order, and the
// dense copy must hold 6 at position 2 * 3 + 0.
TEST(Triplets, SortsStablyAndSumsDuplicatesInTheDenseCopy) {
  const Triplets t = unordered();
  const Triplets r = t.sorted_by_rows();
  EXPECT_EQ(r.row, (std::vector<int>{0, 0, 0, 1, 2}));
  EXPECT_EQ(r.col, (std::vector<int>{0, 2, 2, 1, 0}));
  EXPECT_EQ(r.val, (std::vector<double>{3, 2, 4, 5, 1}));
  const Triplets c = t.sorted_by_columns();
  EXPECT_EQ(c.val, (std::vector<double>{3, 1, 5, 2, 4}));
  EXPECT_EQ(t.dense(), (std::vector<double>{3, 0, 1, 0, 5, 0, 6, 0, 0}));
  const Triplets tt = t.transposed();
  EXPECT_EQ(tt.row, t.col);
  EXPECT_EQ(tt.col, t.row);
  // Row 0 gives 3 * 1 + (2 + 4) * 100 = 603, so duplicates add up in a product too. In the
  // transposed product, column 0 gives 1 * 100 + 3 * 1 = 103.
  EXPECT_EQ(vantra_test::multiply(t, {1, 10, 100}), (std::vector<double>{603, 50, 1}));
  EXPECT_EQ(vantra_test::trans_multiply(t, {1, 10, 100}), (std::vector<double>{103, 50, 6}));
}

// The input is left unsorted on purpose: column 0 must list row 2 before row 0, as added, and row
// 0 must list columns 2, 0, 2. A compression that sorted within a line or merged duplicates would
// fail here.
TEST(Triplets, CompressedFormsKeepTheEntryOrderWithinEachLine) {
  const Triplets t = unordered();
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  const CompRow_Mat_double R = vantra_test::to_comprow(t);
  std::vector<double> cval, rval;
  std::vector<int> rowind, colind, colptr, rowptr;
  for (int k = 0; k < 5; ++k) {
    cval.push_back(C.val(k));
    rowind.push_back(C.row_ind(k));
    rval.push_back(R.val(k));
    colind.push_back(R.col_ind(k));
  }
  // One pointer more than there are lines, since the last one marks the end of the last line.
  for (int j = 0; j <= 3; ++j) {
    colptr.push_back(C.col_ptr(j));
    rowptr.push_back(R.row_ptr(j));
  }
  EXPECT_EQ(colptr, (std::vector<int>{0, 2, 3, 5}));
  EXPECT_EQ(rowind, (std::vector<int>{2, 0, 1, 0, 0}));
  EXPECT_EQ(cval, (std::vector<double>{1, 3, 5, 2, 4}));
  EXPECT_EQ(rowptr, (std::vector<int>{0, 3, 4, 5}));
  EXPECT_EQ(colind, (std::vector<int>{2, 0, 2, 1, 0}));
  EXPECT_EQ(rval, (std::vector<double>{2, 3, 4, 5, 1}));
  // no entries at all
  const CompCol_Mat_double E = vantra_test::to_compcol(Triplets{4, 0, {}, {}, {}});
  // A matrix with no columns still has to keep its row count of 4.
  EXPECT_EQ(E.NumNonzeros(), 0);
  EXPECT_EQ(E.dim(0), 4);
}

TEST(Triplets, HostVariablesHoldTheMatrixRowByRowAndTheColumn) {
  // Unlike the compressed forms, the host variable has its entries sorted within a row and its
  // column positions 1-based: row 0 reads 1, 3, 3 with values 3, 2, 4. The duplicate is kept, not
  // summed.
  const host::sim::Variable a = vantra_test::host_sparse(unordered());
  EXPECT_EQ(a.kind, host::sim::Kind::RealSparse);
  EXPECT_EQ(a.row_counts, (std::vector<int>{3, 1, 1}));
  EXPECT_EQ(a.col_pos, (std::vector<int>{1, 3, 3, 2, 1}));
  EXPECT_EQ(a.values, (std::vector<double>{3, 2, 4, 5, 1}));
  const host::sim::Variable b = vantra_test::host_column({1.0, 2.0});
  EXPECT_EQ(b.kind, host::sim::Kind::RealDense);
  EXPECT_EQ(b.rows, 2);
  EXPECT_EQ(b.cols, 1);
  EXPECT_EQ(vantra_test::norm2({3.0, 4.0}), 5.0);
  EXPECT_EQ(vantra_test::rel_diff({3.0, 4.0}, {0.0, 0.0}), 5.0);  // denominator 1
  // The difference (0, 1) and the reference (1, 0) both have norm 1.
  EXPECT_EQ(vantra_test::rel_diff({1.0, 1.0}, {1.0, 0.0}), 1.0);
  EXPECT_TRUE(std::isinf(vantra_test::rel_diff({1.0, 1.0}, {})));
}

// The generators' shapes, and the same matrix for the same seed.
TEST(Generators, EachPlacesItsEntriesAsDocumentedForFixedSeeds) {
  for (unsigned seed : {1u, 7u, 2024u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::printf("seed %u\n", seed);
    EXPECT_EQ(vantra_test::random_vector(5, seed), vantra_test::random_vector(5, seed));

    // The last argument is true for seed 7 alone, so the loop runs both of its settings.
    const Triplets exact = vantra_test::random_exact_per_column(6, 9, 4, seed, seed == 7u);
    EXPECT_EQ(exact.val, vantra_test::random_exact_per_column(6, 9, 4, seed, seed == 7u).val);
    // 9 columns of 4 entries. It is an ASSERT because the loop below indexes the arrays on that
    // count.
    ASSERT_EQ(exact.nnz(), 36u);
    for (int j = 0; j < 9; ++j) {
      std::set<int> rows;
      // Column j owns positions 4j to 4j + 3, for instance 8 to 11 for j = 2. Four distinct rows
      // in the set prove that no position in the column is repeated.
      const std::size_t first = 4 * static_cast<std::size_t>(j);
      for (std::size_t k = first; k < first + 4; ++k) {
        EXPECT_EQ(exact.col[k], j);
        EXPECT_NE(exact.val[k], 0.0);
        rows.insert(exact.row[k]);
      }
      EXPECT_EQ(rows.size(), 4u);
    }

    const Triplets merged = vantra_test::random_merged_per_column(5, 8, 3, seed);
    EXPECT_EQ(merged.row, vantra_test::random_merged_per_column(5, 8, 3, seed).row);
    // At most 8 * 3 entries, fewer when some coincide. The strict order checked next also rules
    // out duplicates.
    EXPECT_LE(merged.nnz(), 24u);
    for (std::size_t k = 1; k < merged.nnz(); ++k)
      EXPECT_TRUE(merged.col[k - 1] < merged.col[k] ||
                  (merged.col[k - 1] == merged.col[k] && merged.row[k - 1] < merged.row[k]));

    // One tall and one wide shape, so the shorter side is the columns once and the rows once.
    for (const auto& shape : {std::pair<int, int>{8, 5}, std::pair<int, int>{4, 9}}) {
      const Triplets full =
          vantra_test::random_full_rank_by_rows(shape.first, shape.second, 2, seed);
      // Comparing with its own sorted copy shows that the generator already emits entries row by
      // row.
      EXPECT_EQ(full.row, full.sorted_by_rows().row);
      EXPECT_EQ(full.col, full.sorted_by_rows().col);
      const std::vector<double> d = full.dense();
      // In the column-major copy, diagonal entry i lies at i * rows + i. It must be at least 3
      // along the whole shorter side.
      for (int i = 0; i < std::min(shape.first, shape.second); ++i)
        EXPECT_GE(d[static_cast<std::size_t>(i) * shape.first + i], 3.0);
    }
  }
}

}  // namespace
