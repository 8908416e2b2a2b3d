/*
 * Turns matrix files on disk into triplets or a column-major array for the tests. The two Matrix
 * Market readers share open_mm, which leaves the stream just past the size line, so they go on
 * extracting numbers from there. Harwell-Boeing files go through the library's reader, and its
 * arrays are then copied and freed. Results are built in a local and moved to the caller at the
 * end, so a false return leaves the caller's data as it was.
 */
#include "tests/support/matrix_files.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "sparse/iohb.h"

namespace vantra_test {

namespace {

// Reads the banner, then skips comment and blank lines; `size_line` gets the
// first line after them. False when the file is absent or ends before it.
bool open_mm(const std::string& path, std::ifstream& in, std::string& banner,
             std::string& size_line) {
  in.open(path);
  if (!in || !std::getline(in, banner)) return false;
  // The size line is consumed here, so the stream then stands at the first entry.
  while (std::getline(in, size_line))
    if (!size_line.empty() && size_line[0] != '%') return true;
  return false;
}

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

bool read_mm_coordinate(const std::string& path, Triplets* t, Symmetric symmetric) {
  std::ifstream in;
  std::string banner, size_line;
  if (!open_mm(path, in, banner, size_line)) return false;
  if (!has(banner, "coordinate") || has(banner, "complex")) return false;
  const bool mirrored = has(banner, "symmetric");
  // A symmetric file lists one triangle, so it is taken only if the caller asked for mirrored
  // entries. A banner with neither word, such as hermitian, is refused.
  if (!has(banner, "general") && !(mirrored && symmetric == Symmetric::Expand)) return false;
  const bool pattern = has(banner, "pattern");
  std::istringstream size(size_line);
  long long nnz = 0;
  Triplets out;
  if (!(size >> out.m >> out.n >> nnz) || out.m < 0 || out.n < 0 || nnz < 0) return false;
  for (long long k = 0; k < nnz; ++k) {
    long long i = 0, j = 0;
    // A pattern file has no value column, so this 1 is what gets stored.
    double v = 1.0;
    if (!(in >> i >> j)) return false;
    if (!pattern && !(in >> v)) return false;
    // Checked while still wide and 1-based, so the narrowing to int below cannot lose digits.
    if (i < 1 || i > out.m || j < 1 || j > out.n) return false;
    out.add(static_cast<int>(i - 1), static_cast<int>(j - 1), v);
    // A diagonal entry is its own mirror image; adding it twice would double it in sums.
    if (mirrored && i != j) out.add(static_cast<int>(j - 1), static_cast<int>(i - 1), v);
  }
  *t = std::move(out);
  return true;
}

bool read_mm_array(const std::string& path, std::vector<double>* values, int* rows, int* cols) {
  std::ifstream in;
  std::string banner, size_line;
  if (!open_mm(path, in, banner, size_line)) return false;
  if (!has(banner, "array") || has(banner, "complex")) return false;
  std::istringstream size(size_line);
  long long m = 0, n = 0;
  if (!(size >> m >> n) || m < 0 || n < 0 || m > std::numeric_limits<int>::max() ||
      n > std::numeric_limits<int>::max())
    return false;
  // Both factors are below 2^31, so the product fits in 64 bits although it may not fit in an int.
  const std::uint64_t count = static_cast<std::uint64_t>(m) * static_cast<std::uint64_t>(n);
  // Grows with the values read, so a large declared size costs no memory by itself.
  std::vector<double> out;
  for (std::uint64_t k = 0; k < count; ++k) {
    double v = 0.0;
    if (!(in >> v)) return false;
    out.push_back(v);
  }
  *values = std::move(out);
  if (rows != nullptr) *rows = static_cast<int>(m);
  if (cols != nullptr) *cols = static_cast<int>(n);
  return true;
}

bool read_hb(const std::string& path, Triplets* t) {
  // An absent file is answered here, before the library reader runs and before t is touched.
  if (!file_exists(path)) return false;
  int m = 0, n = 0, nz = 0;
  int* colptr = nullptr;
  int* rowind = nullptr;
  double* val = nullptr;
  readHB_newmat_double(path.c_str(), &m, &n, &nz, &colptr, &rowind, &val);
  Triplets out;
  out.m = m;
  out.n = n;
  // The reader's pointers and row indices are used as they come, as 0-based positions.
  for (int j = 0; j < n; ++j)
    for (int p = colptr[j]; p < colptr[j + 1]; ++p) out.add(rowind[p], j, val[p]);
  std::free(colptr);
  std::free(rowind);
  std::free(val);
  *t = std::move(out);
  return true;
}

bool read_matrix_file(const std::string& path, Triplets* t) {
  const std::string mtx = ".mtx";
  // The length test keeps the subtraction from wrapping on short names. The match is
  // case-sensitive, so "A.MTX" goes to the Harwell-Boeing reader.
  if (path.size() > mtx.size() && path.compare(path.size() - mtx.size(), mtx.size(), mtx) == 0)
    return read_mm_coordinate(path, t);
  return read_hb(path, t);
}

// Tries to open the file for reading, so one that exists but cannot be opened counts as absent.
bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace vantra_test
