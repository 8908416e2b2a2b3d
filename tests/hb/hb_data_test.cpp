// The Harwell-Boeing files of the shared corpus: every one reads with the
// sizes of its header into arrays that meet the compressed-column
// invariants, and those with a Matrix Market twin agree with it entry by
// entry, right-hand side included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "sparse/iohb.h"
#include "sparse/iohb_mat.h"
#include "tests/hb/hb_test_util.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = VANTRA_DATA_DIR;

// Expected header numbers, initialized in the order rows, columns, stored entries, right-hand
// sides: {1033, 320, 4732, 1} is a 1033 x 320 matrix with 4732 entries and one right-hand side.
struct Sizes {
  int m, n, nz, nrhs;
};

// From the corpus README (stored entries; lock1074 counts its elements as columns).
const std::map<std::string, Sizes> kKnown = {
    {"arc130.rua", {130, 130, 1282, 0}},     {"bcsstk01.rsa", {48, 48, 224, 0}},
    {"beacxc.rra", {497, 506, 50409, 0}},    {"can_24.psa", {24, 24, 92, 0}},
    {"fs_183_6.rua", {183, 183, 1069, 0}},   {"gemat1.rra", {4929, 10595, 47369, 0}},
    {"illc1033.rra", {1033, 320, 4732, 1}},  {"illc1850.rra", {1850, 712, 8758, 1}},
    {"lock1074.pse", {1074, 323, 5760, 0}},  {"lp_afiro.rra", {27, 51, 102, 1}},
    {"mahindas.rua", {1258, 1258, 7682, 55}}, {"well1033.rra", {1033, 320, 4732, 1}},
    {"well1850.rra", {1850, 712, 8758, 1}},  {"wm2.rra", {207, 260, 2942, 0}},
    {"young3c.csa", {841, 841, 3988, 0}},
};

struct Matrix {
  int m = 0, n = 0, nz = 0;
  std::vector<int> colptr, rowind;
  std::vector<double> val;
};

// Copies the three arrays the reader allocates into vectors and frees them at once, so a test that
// leaves at a failed ASSERT leaks nothing.
Matrix read_hb(const std::string& path) {
  Matrix A;
  int *p, *r;
  double* v;
  readHB_newmat_double(path.c_str(), &A.m, &A.n, &A.nz, &p, &r, &v);
  // N columns take N + 1 pointers; the extra one marks the end of the last column.
  A.colptr.assign(p, p + A.n + 1);
  A.rowind.assign(r, r + A.nz);
  A.val.assign(v, v + A.nz);
  std::free(p);
  std::free(r);
  std::free(v);
  return A;
}

// A failed ASSERT returns from this helper only, and the calling test goes on. The order of rows
// within a column and repeated positions are not checked.
void expect_invariants(const Matrix& A) {
  ASSERT_EQ(A.colptr.front(), 0);
  ASSERT_EQ(A.colptr.back(), A.nz);
  // Equal neighbours pass, because an empty column starts and ends at the same offset.
  EXPECT_TRUE(std::is_sorted(A.colptr.begin(), A.colptr.end()));
  for (int r : A.rowind) {
    ASSERT_GE(r, 0);
    ASSERT_LT(r, A.m);
  }
}

using Entry = std::tuple<int, int, double>;

// Flattens the columns into zero-based (row, column, value) triples. The final sort makes the
// comparison independent of the order in which either file stores its entries, and a vector keeps
// duplicates that a map would merge.
std::vector<Entry> entries(const Matrix& A) {
  std::vector<Entry> out;
  for (int j = 0; j < A.n; ++j) {
    for (int k = A.colptr[static_cast<std::size_t>(j)]; k < A.colptr[static_cast<std::size_t>(j) + 1];
         ++k) {
      out.emplace_back(A.rowind[static_cast<std::size_t>(k)], j, A.val[static_cast<std::size_t>(k)]);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A Matrix Market "coordinate real general" matrix or an "array real general"
// column; comments skipped.
std::vector<std::string> mm_data_lines(const fs::path& path, std::string& banner) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  // The banner starts with '%' too, so it has to be taken before the loop that drops comment
  // lines.
  std::getline(in, banner);
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '%') lines.push_back(line);
  }
  return lines;
}

// Returns the triples sorted the same way as entries() does, so the two vectors compare directly;
// m and n come back through the references.
std::vector<Entry> read_mm_coordinate(const fs::path& path, int& m, int& n) {
  std::string banner;
  std::vector<std::string> lines = mm_data_lines(path, banner);
  EXPECT_NE(banner.find("coordinate real general"), std::string::npos);
  // With no data lines, for instance when the file did not open, at() throws instead of reading
  // past the vector.
  std::istringstream head(lines.at(0));
  int nz = 0;
  head >> m >> n >> nz;
  std::vector<Entry> out;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::istringstream s(lines[k]);
    int i, j;
    std::string v;
    s >> i >> j >> v;
    // Matrix Market counts from 1: the line "3 1 2.5" becomes (2, 0, 2.5).
    out.emplace_back(i - 1, j - 1, std::strtod(v.c_str(), nullptr));
  }
  EXPECT_EQ(out.size(), static_cast<std::size_t>(nz));
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<double> read_mm_array(const fs::path& path) {
  std::string banner;
  std::vector<std::string> lines = mm_data_lines(path, banner);
  EXPECT_NE(banner.find("array real general"), std::string::npos);
  std::vector<double> out;
  for (std::size_t k = 1; k < lines.size(); ++k) out.push_back(std::strtod(lines[k].c_str(), nullptr));
  return out;
}

// A skip in SetUp keeps the test body from running, so a checkout without the corpus reports
// skipped tests, not failed ones.
class HBCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kData / "hb")) GTEST_SKIP() << "no corpus at " << kData;
  }
};

}  // namespace

TEST_F(HBCorpus, EveryFileReadsWithItsHeaderSizes) {
  // Counted so that an empty directory fails at the end instead of passing without a single check.
  int count = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(kData / "hb")) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    ++count;
    int m, n, nz, nrhs;
    // The sizes are read twice, by the header-only call and by the full read, and the two must
    // agree.
    readHB_info(e.path().c_str(), &m, &n, &nz, &nrhs);
    const Matrix A = read_hb(e.path().string());
    EXPECT_EQ(A.m, m);
    EXPECT_EQ(A.n, n);
    EXPECT_EQ(A.nz, nz);
    expect_invariants(A);
    // A file missing from the table is still held to the checks above; only the comparison with
    // recorded sizes is left out.
    auto known = kKnown.find(name);
    if (known != kKnown.end()) {
      EXPECT_EQ(m, known->second.m);
      EXPECT_EQ(n, known->second.n);
      EXPECT_EQ(nz, known->second.nz);
      EXPECT_EQ(nrhs, known->second.nrhs);
    }
  }
  EXPECT_GE(count, 1);
}

TEST_F(HBCorpus, FilesWithMatrixMarketTwinsAgreeEntryByEntry) {
  int compared = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(kData / "hb")) {
    // Twins are matched by stem, the extension replaced: arc130.rua would pair with mm/arc130.mtx.
    const fs::path twin = kData / "mm" / (e.path().stem().string() + ".mtx");
    if (!fs::exists(twin)) continue;
    SCOPED_TRACE(e.path().filename().string());
    ++compared;
    const Matrix A = read_hb(e.path().string());
    int m = 0, n = 0;
    const std::vector<Entry> expected = read_mm_coordinate(twin, m, n);
    EXPECT_EQ(A.m, m);
    EXPECT_EQ(A.n, n);
    EXPECT_EQ(entries(A), expected);  // the same decimal digits: exact equality

    const fs::path rhs_twin = kData / "mm" / (e.path().stem().string() + "_rhs1.mtx");
    if (fs::exists(rhs_twin)) {
      MV_Vector_double b;
      // The file name counts right-hand sides from 1 and the argument from 0, so "_rhs1" goes with
      // number 0.
      readHB_rhs(e.path().c_str(), &b, 0);
      const std::vector<double> expected_b = read_mm_array(rhs_twin);
      // Fatal on purpose: the loop below indexes expected_b by the size of b.
      ASSERT_EQ(static_cast<std::size_t>(b.size()), expected_b.size());
      for (int i = 0; i < b.size(); ++i) EXPECT_EQ(b(i), expected_b[static_cast<std::size_t>(i)]) << i;
    }
  }
  // Files without a twin are passed over silently, so a lost or renamed twin shows up only here.
  // Adding a pair to the corpus means raising this number.
  EXPECT_EQ(compared, 4);
}

TEST_F(HBCorpus, ClassLayerMatchesTheArrays) {
  const std::string path = (kData / "hb" / "well1850.rra").string();
  const Matrix A = read_hb(path);
  CompCol_Mat_double C;
  readHB_mat(path.c_str(), &C);
  // The loops below take their bounds from A, so C must have as many entries before it is indexed.
  ASSERT_EQ(C.NumNonzeros(), A.nz);
  for (int j = 0; j <= A.n; ++j) ASSERT_EQ(C.col_ptr(j), A.colptr[static_cast<std::size_t>(j)]);
  for (int k = 0; k < A.nz; ++k) {
    ASSERT_EQ(C.row_ind(k), A.rowind[static_cast<std::size_t>(k)]);
    ASSERT_EQ(C.val(k), A.val[static_cast<std::size_t>(k)]);
  }
  CompRow_Mat_double R;
  readHB_mat(path.c_str(), &R);
  EXPECT_EQ(R.NumNonzeros(), A.nz);
  // Row storage orders the entries differently from A, so only the total and the closing row
  // pointer are compared.
  EXPECT_EQ(R.row_ptr(A.m), A.nz);
}

// Fields that only a Fortran-minded reader gets right: "0.10000000E 01" (a
// blank exponent sign) at the end of beacxc, D exponents under an E
// descriptor in wm2, and right-hand sides fewer than the header's line count
// claims in lp_afiro.
TEST_F(HBCorpus, FortranQuirksOfTheCorpus) {
  const Matrix beacxc = read_hb((kData / "hb" / "beacxc.rra").string());
  // With the 50409 entries of the table these are the values 50405 to 50408.
  for (std::size_t k = beacxc.val.size() - 4; k < beacxc.val.size(); ++k) {
    EXPECT_EQ(beacxc.val[k], 1.0);
  }
  const Matrix wm2 = read_hb((kData / "hb" / "wm2.rra").string());
  double largest = 0.0;
  for (double v : wm2.val) largest = std::max(largest, std::abs(v));
  EXPECT_GE(largest, 1.0);  // D+01 exponents applied, not dropped
  EXPECT_EQ(wm2.val[1], -0.015799999);
  // Scale factors: ( 1P5E16.7) with a blank inside, and 1P3D24.15.
  EXPECT_EQ(read_hb((kData / "hb" / "gemat1.rra").string()).val[0], 3.5059583);
  EXPECT_EQ(read_hb((kData / "hb" / "arc130.rua").string()).val[0], 1.000000408955316);

  const std::string afiro = (kData / "hb" / "lp_afiro.rra").string();
  // One element per row of lp_afiro, filled with NaN: an element the reader fails to write turns
  // the sum into NaN, which equals nothing, and the check fails.
  std::vector<double> b(27, NAN);
  readHB_rhs_double(afiro.c_str(), b.data(), 0);
  double sum = 0.0;
  for (double v : b) sum += v;
  EXPECT_EQ(sum, 1814.0);
}

using HBCorpusDeathTest = HBCorpus;

// GoogleTest runs suites whose names end in DeathTest first; the alias gives this one such a name
// and keeps the fixture's skip.
TEST_F(HBCorpusDeathTest, SparseRightHandSidesAreRefused) {
  const std::string path = (kData / "hb" / "mahindas.rua").string();
  // mahindas has 1258 rows, so the buffer would hold a full vector if the read were not refused.
  std::vector<double> b(1258);
  EXPECT_HB_EXIT(readHB_rhs_double(path.c_str(), b.data(), 0),
                 "Attempt to read rhs which is not stored in Full form.\n"
                 "Rhs must be specified as full. \n");
}
