// Matrix Market reader: banner, size line and entries, checked line by line so
// that every rejection names the line it stopped at.
#include "tools/vantra-solve/mm_reader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string_view>

#include "tools/vantra-solve/paths.h"

namespace vantra_solve {
namespace {

// Turns Matrix Market text into triplets or a dense column-major block. The public functions build
// a Reader over a stream; its header() must run first, since entries() relies on the sizes and
// kinds checked there. LineReader supplies the lines and their numbers, and entries() hands each
// value to a caller's sink with 0-based indices, mirrored where the storage is symmetric. Failures
// travel back as false, with the reason left in the caller's error string. Declared sizes are not
// trusted for memory: storage starts small, or is allocated in full only after the entries have
// been read.
enum class Format { Coordinate, Array };
enum class Field { Real, Integer, Pattern };
enum class Symmetry { General, Symmetric, Skew };

// Filled by Reader::header; entries() takes its loop count and its index limits from here without
// checking them again.
struct Header {
  Format format = Format::Coordinate;
  Field field = Field::Real;
  Symmetry symmetry = Symmetry::General;
  long long rows = 0;
  long long cols = 0;
  long long entries = 0;  // coordinate: stored entries; array: stored values
};

// A right-hand side given in coordinate form is expanded to a dense block;
// this bounds the block (1 GiB of doubles) so that a short file cannot
// request an arbitrary amount of memory.
constexpr long long kMaxDenseFromCoordinate = 1LL << 27;

// No '\n' in the list, because getline has already removed it.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The returned views point into `line`, so they hold only until that string is changed or
// destroyed. Runs of spaces give no empty tokens, and a blank line gives an empty vector.
std::vector<std::string_view> split(const std::string& line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start) tokens.emplace_back(line.data() + start, i - start);
  }
  return tokens;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative arguments other than EOF, so a byte above 127 must go
  // through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// [+-]?digits, within the range of long long.
bool parse_integer(std::string_view t, long long& value) {
  // A long long needs at most 19 digits; the cap of 30 characters leaves room for a sign and
  // leading zeros.
  if (t.empty() || t.size() > 30) return false;
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size()) return false;
  for (std::size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  std::string s(t);
  // strtoll reports overflow through errno and does not clear it on success, so an old value would
  // reject a good number. 9223372036854775808, one past the maximum, sets ERANGE and is refused.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(s.c_str(), &end, 10);
  return errno == 0 && end == s.c_str() + s.size();
}

// A decimal number: [+-] digits [. digits] [(e|E) [+-] digits], with digits
// on at least one side of the point. Hexadecimal forms, inf and nan are not.
bool is_decimal(std::string_view t) {
  std::size_t i = 0;
  // Advances the shared position i past a run of digits and returns its length, so the same helper
  // serves both sides of the point and the exponent.
  const auto digits = [&] {
    std::size_t n = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++n;
    return n;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on both sides are counted together: "5." and ".5" each give 1 and pass, "." gives 0 and
  // fails.
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // An exponent mark must be followed by digits, so "1e" and "1e+" are refused.
    if (digits() == 0) return false;
  }
  return i == t.size();
}

// A finite double written in decimal. Values too small for a double round
// to zero as usual; values too large are refused with their own reason.
enum class RealParse { Ok, NotDecimal, Overflow };
RealParse parse_real(std::string_view t, double& value) {
  // The form is checked before strtod runs, because strtod alone would also take hexadecimal
  // numbers, inf and nan.
  if (t.size() > 400 || !is_decimal(t)) return RealParse::NotDecimal;
  std::string s(t);
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  // strtod follows the decimal point of the current C locale; where that is a comma it stops at
  // the '.' of "1.5", and this test refuses the value instead of returning 1.
  if (end != s.c_str() + s.size()) return RealParse::NotDecimal;
  // "1e400" is well formed but comes back from strtod as infinity.
  if (!std::isfinite(value)) return RealParse::Overflow;
  return RealParse::Ok;
}

// Reads lines, counting them; skips comments and blank lines on request.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}
  bool raw(std::string& line) {
    if (!std::getline(in_, line)) return false;
    // Counted only after a successful read, so at end of file line() is still the last line read
    // and callers report line() + 1.
    ++line_;
    // Files with CRLF endings keep the '\r' after getline, as the files are opened in binary mode.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  bool data(std::string& line) {
    while (raw(line)) {
      std::size_t i = 0;
      while (i < line.size() && is_space(line[i])) ++i;
      // A '%' counts as a comment mark even after leading spaces.
      if (i == line.size() || line[i] == '%') continue;
      return true;
    }
    return false;
  }
  long long line() const { return line_; }

 private:
  std::istream& in_;
  long long line_ = 0;
};

// One pass over one stream: header() once, then entries() once. The name and the error string are
// held by reference and must outlive the Reader.
class Reader {
 public:
  Reader(std::istream& in, const std::string& name, std::string& error)
      : lines_(in), name_(name), error_(error) {}

  // Returns false so that a caller can report and leave in one statement, `return fail(...)`.
  bool fail(long long line, const std::string& what) {
    error_ = name_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  bool header(Header& h) {
    std::string line;
    // raw() and not data(), because the banner itself starts with '%' and data() would skip it as
    // a comment.
    if (!lines_.raw(line)) return fail(1, "empty file, expected the %%MatrixMarket banner");
    if (!has_mm_banner(line))
      return fail(1, "not a Matrix Market file (the first line must start with %%MatrixMarket)");
    std::vector<std::string_view> t = split(line);
    if (t.size() != 5)
      return fail(1, "banner must read '%%MatrixMarket matrix FORMAT FIELD SYMMETRY'");
    if (lower(t[1]) != "matrix")
      return fail(1, "object '" + std::string(t[1]) + "' is not supported (only 'matrix')");
    // lower() returns copies, which outlive `line`. The views in t do not: they are stale once
    // data() refills the line below, until split() sets them again.
    std::string format = lower(t[2]), field = lower(t[3]), symmetry = lower(t[4]);
    if (format == "coordinate")
      h.format = Format::Coordinate;
    else if (format == "array")
      h.format = Format::Array;
    else
      return fail(1, "format '" + std::string(t[2]) + "' is not supported (coordinate or array)");
    // "pattern" is accepted for coordinate files only, since an array file has no positions to
    // list and would carry no data at all.
    if (field == "real" || field == "double")
      h.field = Field::Real;
    else if (field == "integer")
      h.field = Field::Integer;
    else if (field == "pattern" && h.format == Format::Coordinate)
      h.field = Field::Pattern;
    else
      return fail(1,
                  "field '" + std::string(t[3]) + "' is not supported (real, integer or pattern)");
    if (symmetry == "general")
      h.symmetry = Symmetry::General;
    else if (symmetry == "symmetric")
      h.symmetry = Symmetry::Symmetric;
    else if (symmetry == "skew-symmetric")
      h.symmetry = Symmetry::Skew;
    else
      return fail(1, "symmetry '" + std::string(t[4]) +
                         "' is not supported (general, symmetric or skew-symmetric)");

    if (!lines_.data(line)) return fail(lines_.line() + 1, "end of file before the size line");
    t = split(line);
    const long long at = lines_.line();
    // An array file gives no entry count; it is computed from the shape further down.
    const std::size_t want = h.format == Format::Coordinate ? 3 : 2;
    if (t.size() != want)
      return fail(at, h.format == Format::Coordinate ? "size line must read 'ROWS COLUMNS ENTRIES'"
                                                     : "size line must read 'ROWS COLUMNS'");
    if (!parse_integer(t[0], h.rows) || !parse_integer(t[1], h.cols) ||
        (want == 3 && !parse_integer(t[2], h.entries)))
      return fail(at, "sizes must be whole numbers");
    if (h.rows < 0 || h.cols < 0 || h.entries < 0) return fail(at, "sizes must not be negative");
    if (h.rows > INT_MAX || h.cols > INT_MAX)
      return fail(at, "more than 2147483647 rows or columns");
    if (h.symmetry != Symmetry::General && h.rows != h.cols)
      return fail(at, "a symmetric or skew-symmetric matrix must be square");
    // Positions that the storage can hold (rows, cols <= 2^31 - 1: no overflow).
    long long capacity = h.rows * h.cols;
    // Only the lower triangle is stored. For 4 x 4 that is 4*5/2 = 10 positions with the diagonal,
    // and 4*3/2 = 6 for skew-symmetric storage, which leaves it out.
    if (h.symmetry == Symmetry::Symmetric) capacity = h.rows * (h.rows + 1) / 2;
    if (h.symmetry == Symmetry::Skew) capacity = h.rows * (h.rows - 1) / 2;
    if (h.format == Format::Array) {
      h.entries = capacity;
      // The limit applies to the full block, not to the stored triangle, because a symmetric array
      // is expanded to rows * cols values when read as dense.
      if (h.rows * h.cols > INT_MAX)
        return fail(at, "an array file may hold at most 2147483647 values");
    } else if (h.entries > capacity) {
      return fail(at, "more entries than a " + std::to_string(h.rows) + " x " +
                          std::to_string(h.cols) + " matrix can hold");
    }
    return true;
  }

  // Calls sink(i, j, v) (0-based) for every stored value, and for the mirror
  // of each off-diagonal value of symmetric storage.
  template <class Sink>
  bool entries(const Header& h, Sink&& sink) {
    std::string line;
    // Counts entries of the file, not calls of the sink, which can be two per entry.
    long long count = 0;
    long long ai = 0, aj = 0;  // next array position
    // A skew-symmetric array has no diagonal, so its first value belongs to row 1 of column 0.
    if (h.format == Format::Array && h.symmetry == Symmetry::Skew) ai = 1;
    while (count < h.entries) {
      if (!lines_.data(line))
        return fail(lines_.line() + 1, "end of file after " + std::to_string(count) + " of " +
                                           std::to_string(h.entries) + " entries");
      const long long at = lines_.line();
      std::vector<std::string_view> t = split(line);
      long long i = 0, j = 0;
      // A pattern file lists positions without values; each of them keeps this 1.
      double v = 1.0;
      if (h.format == Format::Coordinate) {
        const std::size_t want = h.field == Field::Pattern ? 2 : 3;
        if (t.size() != want)
          return fail(at, want == 2 ? "entry must read 'ROW COLUMN'"
                                    : "entry must read 'ROW COLUMN VALUE'");
        if (!parse_integer(t[0], i) || !parse_integer(t[1], j))
          return fail(at, "row and column must be whole numbers");
        // Checked while still 1-based, so that messages show the numbers as the file has them. The
        // header holds both sizes to INT_MAX, so the later casts to int lose nothing.
        if (i < 1 || i > h.rows)
          return fail(at, "row " + std::string(t[0]) + " outside 1.." + std::to_string(h.rows));
        if (j < 1 || j > h.cols)
          return fail(at, "column " + std::string(t[1]) + " outside 1.." + std::to_string(h.cols));
        --i;
        --j;
        // With the upper triangle refused, a file cannot give both an entry and its mirror, which
        // would count the value twice.
        if (h.symmetry != Symmetry::General && i < j)
          return fail(at, "entry above the diagonal in a file with symmetric storage");
        if (h.symmetry == Symmetry::Skew && i == j)
          return fail(at, "diagonal entry in a skew-symmetric file");
        std::string why;
        if (want == 3 && !value(h, t[2], v, why)) return fail(at, why);
      } else {
        if (t.size() != 1) return fail(at, "array entry must be a single value");
        std::string why;
        if (!value(h, t[0], v, why)) return fail(at, why);
        i = ai;
        j = aj;
        // Column-major; symmetric storage keeps the lower triangle only.
        if (++ai == h.rows) {
          ++aj;
          // The next column starts at row 0, at the diagonal or just below it. For 3 x 3 the
          // symmetric order is (0,0) (1,0) (2,0) (1,1) (2,1) (2,2), the skew-symmetric order (1,0)
          // (2,0) (2,1).
          ai = h.symmetry == Symmetry::General ? 0
                                               : (h.symmetry == Symmetry::Symmetric ? aj : aj + 1);
        }
      }
      sink(static_cast<int>(i), static_cast<int>(j), v);
      // A symmetric entry "3 1 5" arrives as (2,0,5) and again as (0,2,5); in skew-symmetric
      // storage the second is (0,2,-5). A diagonal entry has no mirror.
      if (h.symmetry != Symmetry::General && i != j)
        sink(static_cast<int>(j), static_cast<int>(i), h.symmetry == Symmetry::Skew ? -v : v);
      ++count;
    }
    // Blank and comment lines may follow the last entry; anything else means that the declared
    // count is wrong.
    if (lines_.data(line))
      return fail(lines_.line(),
                  "more entries than the " + std::to_string(h.entries) + " declared");
    return true;
  }

 private:
  // Reads one value; on failure says why in `why`.
  static bool value(const Header& h, std::string_view t, double& v, std::string& why) {
    const std::string quoted = "'" + std::string(t) + "'";
    if (h.field == Field::Integer) {
      long long k = 0;
      if (!parse_integer(t, k)) {
        why = quoted + " is not an integer";
        return false;
      }
      // Integers beyond 2^53 in magnitude may be rounded here, as a double cannot hold them all.
      v = static_cast<double>(k);
      return true;
    }
    switch (parse_real(t, v)) {
      case RealParse::Ok:
        return true;
      case RealParse::Overflow:
        why = quoted + " is too large for a double";
        return false;
      case RealParse::NotDecimal:
        break;
    }
    why = quoted + " is not a finite decimal number";
    return false;
  }

  LineReader lines_;
  const std::string& name_;
  std::string& error_;
};

bool open_failed(const std::string& path, std::string& error) {
  error = path + ": cannot open file for reading";
  return false;
}

}  // namespace

bool has_mm_banner(const std::string& first_line) {
  static const char kBanner[] = "%%matrixmarket";
  // sizeof counts the terminating zero, hence the -1: 14 characters are compared. The constant is
  // in lower case because the line is lowered first, so the banner matches in any case.
  if (first_line.size() < sizeof kBanner - 1) return false;
  return lower(std::string_view(first_line).substr(0, sizeof kBanner - 1)) == kBanner;
}

bool read_mm_matrix(std::istream& in, const std::string& name, Problem& out, std::string& error) {
  Reader reader(in, name, error);
  Header h;
  if (!reader.header(h)) return false;
  // From here on `out` is overwritten, so after a failure in the entries it holds the new shape
  // and some of the triplets; callers must go by the return value.
  out.m = static_cast<int>(h.rows);
  out.n = static_cast<int>(h.cols);
  out.row.clear();
  out.col.clear();
  out.val.clear();
  // Reserves at most 1048576 elements whatever the size line declares; beyond that the vectors
  // grow as entries really arrive.
  const long long reserve = h.entries < (1LL << 20) ? h.entries : (1LL << 20);
  out.row.reserve(static_cast<std::size_t>(reserve));
  out.col.reserve(static_cast<std::size_t>(reserve));
  out.val.reserve(static_cast<std::size_t>(reserve));
  bool too_many = false;
  const bool array = h.format == Format::Array;
  bool ok = reader.entries(h, [&](int i, int j, double v) {
    if (array && v == 0.0) return;  // a dense file stores its zeros; the matrix does not
    // Expansion can nearly double the count, so the limit in the header does not cover it. The
    // sink cannot stop the reader; it drops further values and sets a flag that is tested after
    // the pass.
    if (out.row.size() >= static_cast<std::size_t>(INT_MAX)) {
      too_many = true;
      return;
    }
    out.row.push_back(i);
    out.col.push_back(j);
    out.val.push_back(v);
  });
  if (!ok) return false;
  if (too_many) {
    error = name + ": more than 2147483647 stored entries after expanding symmetric storage";
    return false;
  }
  return true;
}

bool read_mm_dense(std::istream& in, const std::string& name, DenseMatrix& out,
                   std::string& error) {
  Reader reader(in, name, error);
  Header h;
  if (!reader.header(h)) return false;
  const long long size = h.rows * h.cols;
  // Applies to coordinate files only: an array file has its own limit in the header and must
  // supply a line for every stored value.
  if (h.format == Format::Coordinate && size > kMaxDenseFromCoordinate) {
    error = name + ": a " + std::to_string(h.rows) + " x " + std::to_string(h.cols) +
            " right-hand side is too large to expand to a dense matrix";
    return false;
  }
  out.rows = static_cast<int>(h.rows);
  out.cols = static_cast<int>(h.cols);
  out.values.clear();
  if (h.format == Format::Array && h.symmetry == Symmetry::General) {
    // The values arrive in storage order; storage grows with the file.
    out.values.reserve(static_cast<std::size_t>(size < (1LL << 20) ? size : (1LL << 20)));
    // General storage has no mirrored calls and the file is column-major like DenseMatrix, so the
    // indices can be ignored.
    return reader.entries(h, [&](int, int, double v) { out.values.push_back(v); });
  }
  // Coordinate or symmetric storage: the entries are gathered first, so the
  // dense block is allocated only once the file has shown that it holds every
  // entry it declares.
  std::vector<long long> where;
  // Runs parallel to `where`, which holds column-major offsets: with 3 rows, i = 1 and j = 2 give
  // 2*3 + 1 = 7.
  std::vector<double> what;
  const long long reserve = h.entries < (1LL << 20) ? h.entries : (1LL << 20);
  where.reserve(static_cast<std::size_t>(reserve));
  what.reserve(static_cast<std::size_t>(reserve));
  if (!reader.entries(h, [&](int i, int j, double v) {
        where.push_back(static_cast<long long>(j) * h.rows + i);
        what.push_back(v);
      }))
    return false;
  out.values.assign(static_cast<std::size_t>(size), 0.0);
  // Adding instead of assigning sums repeated coordinates; positions that the file does not list
  // stay 0.
  for (std::size_t k = 0; k < where.size(); ++k)
    out.values[static_cast<std::size_t>(where[k])] += what[k];
  return true;
}

bool read_mm_matrix_file(const std::string& path, Problem& out, std::string& error) {
  if (path == kStdinArg) return read_mm_matrix(std::cin, kStdinName, out, error);
  if (!check_input_path(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return open_failed(path, error);
  return read_mm_matrix(in, path, out, error);
}

bool read_mm_dense_file(const std::string& path, DenseMatrix& out, std::string& error) {
  if (path == kStdinArg) return read_mm_dense(std::cin, kStdinName, out, error);
  if (!check_input_path(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return open_failed(path, error);
  return read_mm_dense(in, path, out, error);
}

}  // namespace vantra_solve
