// Harwell-Boeing files on raw arrays: header, fixed-width sections of column
// pointers, row indices, values and full right-hand sides, read and written.
//
// The readers trust nothing in the file. Every line is at most 80 characters
// and its line break; counts are checked in 64 bits; the sections are read
// into vectors that grow only with the fields actually present, so storage
// follows the file's size, never the counts it claims; and the arrays are
// checked against the compressed-column invariants before anyone sees them.
#include "sparse/iohb.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "sparse/iohb_arrays.h"

namespace {

using i64 = std::int64_t;

constexpr int kMaxLine = 80;                // characters before the line break
constexpr i64 kReserveCap = i64(1) << 16;   // initial reservation, grown on demand
constexpr i64 kSaturate = i64(1) << 40;     // integers beyond this read as this

[[noreturn]] void incomplete() { vantra::hb_exit("Cannot complete reading file information.\n "); }

[[noreturn]] void char_not_found(char c) {
  vantra::hb_exit("Character %c not found in input string.\n", c);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr open_for_reading(const char* path) {
  std::FILE* f = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (f == nullptr) vantra::hb_exit("Cannot open file: %s\n", path != nullptr ? path : "");
  return FilePtr(f);
}

// One line of the file: at most 80 characters, then '\n' (also when the file
// ends without one; a "\r\n" break counts as '\n'), then '\0'.
struct Line {
  char text[kHBLineBuffer];
  int length;  // characters before '\0', the line break included
};

// Reads the next line; false at end of file. A longer line or a NUL byte
// ends the process.
bool read_line(std::FILE* f, Line& line) {
  int n = 0;
  int c;
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\0' || n == kMaxLine + 1) incomplete();  // one extra for a '\r'
    line.text[n++] = static_cast<char>(c);
  }
  if (!any) return false;
  if (n > 0 && line.text[n - 1] == '\r') --n;
  if (n > kMaxLine) incomplete();
  line.text[n++] = '\n';
  line.text[n] = '\0';
  line.length = n;
  return true;
}

void next_line(std::FILE* f, Line& line) {
  if (!read_line(f, line)) incomplete();
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Base-10 number at the start of [s, end) after any blanks, with an optional
// sign, stopping at the first character that is not a digit; no digits give
// 0. Magnitudes saturate at kSaturate so that any text gives a finite value.
i64 leading_integer(const char* s, const char* end) {
  while (s < end && is_blank(*s)) ++s;
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) {
    negative = *s == '-';
    ++s;
  }
  i64 v = 0;
  for (; s < end && *s >= '0' && *s <= '9'; ++s) {
    if (v < kSaturate) v = v * 10 + (*s - '0');
  }
  v = std::min(v, kSaturate);
  return negative ? -v : v;
}

int clamp_int(i64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

// Next blank-separated word of [p, end) read as leading_integer; false when
// only blanks are left.
bool next_integer(const char*& p, const char* end, i64& v) {
  while (p < end && (is_blank(*p) || *p == '\n')) ++p;
  if (p >= end) return false;
  const char* start = p;
  while (p < end && !is_blank(*p) && *p != '\n') ++p;
  v = leading_integer(start, p);
  return true;
}

// A count of the header: 0 when absent; outside 0 .. limit the file is unusable.
int header_count(bool present, i64 v, i64 limit) {
  if (!present) return 0;
  if (v < 0 || v > limit) incomplete();
  return static_cast<int>(v);
}

// Copies up to max_chars characters of [s, s + n) to out and terminates it.
void copy_text(char* out, const char* s, int n, int max_chars) {
  int k = std::max(0, std::min(n, max_chars));
  std::memcpy(out, s, static_cast<std::size_t>(k));
  out[k] = '\0';
}

// The descriptors of line 4: blank-separated words, where a word that opens
// a parenthesis runs on to the closing one, blanks dropped ("( 16I5)" is
// "(16I5)").
void descriptor_words(const Line& line, char* words[4]) {
  for (int w = 0; w < 4; ++w) words[w][0] = '\0';
  const char* p = line.text;
  const char* end = line.text + line.length;
  for (int w = 0; w < 4; ++w) {
    while (p < end && (is_blank(*p) || *p == '\n')) ++p;
    if (p >= end) return;
    int n = 0;
    bool open = *p == '(';
    while (p < end && *p != '\n') {
      if (is_blank(*p)) {
        if (!open) break;
        ++p;
        continue;
      }
      if (*p == ')') open = false;
      words[w][n++] = *p++;  // n <= 80 < kHBLineBuffer
    }
    words[w][n] = '\0';
  }
}

[[noreturn]] void field_beyond(const Line& line, i64 col, int width) {
  vantra::hb_exit("Error: Substring (%s, %d, %d) will read beyond string boundary.\n", line.text,
                  clamp_int(col), width);
}

[[noreturn]] void field_not_a_number(const Line& line, i64 col, int width) {
  vantra::hb_exit("Error: Field (%.*s, %d, %d) is not a number.\n", line.length - 1, line.text,
                  clamp_int(col), width);
}

// Hands fields first, first + 1, ... perline - 1 of the line (width characters
// each, from column 0) to store, until remaining reaches 0. A field that
// store cannot read as a whole ends the process, naming the line.
template <class Store>
void take_fields(const Line& line, i64 first, int perline, int width, i64& remaining,
                 Store store) {
  for (i64 k = first; k < perline && remaining > 0; ++k) {
    const i64 col = k * width;
    if (col + width > line.length) field_beyond(line, col, width);
    if (!store(line.text + col, width)) field_not_a_number(line, col, width);
    --remaining;
  }
}

// Value of an integer field, read to its end. Blanks are ignored, as Fortran
// reads them (an all-blank field is 0); what is left must be an optional sign
// and digits. Magnitudes saturate at kSaturate.
bool integer_field(const char* s, int width, i64& v) {
  int i = 0;
  const auto skip_blanks = [&] {
    while (i < width && (is_blank(s[i]) || s[i] == '\n')) ++i;
  };
  skip_blanks();
  const bool sign = i < width && (s[i] == '+' || s[i] == '-');
  const bool negative = sign && s[i] == '-';
  if (sign) ++i;
  v = 0;
  int digits = 0;
  for (skip_blanks(); i < width && s[i] >= '0' && s[i] <= '9'; skip_blanks()) {
    if (v < kSaturate) v = v * 10 + (s[i] - '0');
    ++i;
    ++digits;
  }
  if (i < width || (sign && digits == 0)) return false;
  v = std::min(v, kSaturate);
  if (negative) v = -v;
  return true;
}

// Value of a real field, read to its end. Blanks are ignored (a blank
// exponent sign reads as '+'), the exponent letters D and Q read as E whatever
// the descriptor says, and an exponent given by its sign alone (1.0-100) is
// accepted; an all-blank field is 0. Anything else, text left over after the
// number included, is refused. Magnitudes beyond the double range read as
// infinities, below it as zeros.
bool real_field(const char* s, int width, double& v) {
  char buf[2 * kHBLineBuffer + 2];
  int n = 0;
  for (int i = 0; i < width; ++i) {  // width <= 81: the field lies on its line
    char c = s[i];
    if (is_blank(c) || c == '\n') continue;
    if (c == 'D' || c == 'd' || c == 'Q' || c == 'q') c = 'E';
    if ((c == '+' || c == '-') && n > 0 &&
        ((buf[n - 1] >= '0' && buf[n - 1] <= '9') || buf[n - 1] == '.')) {
      buf[n++] = 'E';
    }
    buf[n++] = c;
  }
  v = 0.0;
  if (n == 0) return true;
  const char* first = buf;
  const char* last = buf + n;
  if (*first == '+') ++first;
  const char* mantissa = first < last && *first == '-' ? first + 1 : first;
  // Digits or a point must open the number: no inf, nan or other words.
  if (mantissa == last || !((*mantissa >= '0' && *mantissa <= '9') || *mantissa == '.'))
    return false;
  auto res = std::from_chars(first, last, v, std::chars_format::general);
  if (res.ptr != last) return false;
  if (res.ec == std::errc::result_out_of_range) {
    bool negative = *first == '-';
    bool tiny = false;
    for (const char* p = first; p + 1 < last; ++p) {
      if ((*p == 'E' || *p == 'e') && p[1] == '-') tiny = true;
    }
    v = tiny ? 0.0 : HUGE_VAL;
    if (negative) v = -v;
  } else if (res.ec != std::errc()) {
    return false;
  }
  return true;
}

// Rounds to single precision; magnitudes beyond the float range become
// infinities (a plain conversion would be undefined there).
float to_float(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

template <class Real>
Real from_double(double v);
template <>
double from_double<double>(double v) {
  return v;
}
template <>
float from_double<float>(double v) {
  return to_float(v);
}

struct Header {
  char title[kHBTitleBuffer];
  char key[kHBKeyBuffer];
  char type[kHBTypeBuffer];
  char ptrfmt[kHBLineBuffer];
  char indfmt[kHBLineBuffer];
  char valfmt[kHBLineBuffer];
  char rhsfmt[kHBLineBuffer];
  char rhstype[kHBTypeBuffer];
  int M, N, nz, nrhs, ptrcrd, indcrd, valcrd, rhscrd;
};

void read_header(std::FILE* f, Header& h) {
  readHB_header(f, h.title, h.key, h.type, &h.M, &h.N, &h.nz, &h.nrhs, h.ptrfmt, h.indfmt,
                h.valfmt, h.rhsfmt, &h.ptrcrd, &h.indcrd, &h.valcrd, &h.rhscrd, h.rhstype);
}

// Reads a section of `lines` lines of up to perline fields of `width`
// characters, handing each field to store(s, w) until count are taken.
template <class T, class Store>
void read_section(std::FILE* f, i64 lines, int perline, int width, i64 count,
                  std::vector<T>& out, Store store) {
  out.clear();
  out.reserve(static_cast<std::size_t>(std::min(count, kReserveCap)));
  i64 remaining = count;
  Line line;
  for (i64 l = 0; l < lines; ++l) {
    next_line(f, line);
    take_fields(line, 0, perline, width, remaining, store);
  }
  if (remaining > 0) incomplete();
}

// Integer fields, each value stored minus 1.
void read_index_section(std::FILE* f, i64 lines, int perline, int width, i64 count,
                        std::vector<int>& out) {
  read_section(f, lines, perline, width, count, out, [&out](const char* s, int w) {
    i64 v = 0;
    if (!integer_field(s, w, v)) return false;
    --v;
    if (v < INT32_MIN || v > INT32_MAX) incomplete();
    out.push_back(static_cast<int>(v));
    return true;
  });
}

template <class Real>
bool store_real(std::vector<Real>& out, const char* s, int w) {
  double v = 0.0;
  if (!real_field(s, w, v)) return false;
  out.push_back(from_double<Real>(v));
  return true;
}

template <class Real>
void read_value_section(std::FILE* f, i64 lines, int perline, int width, i64 count,
                        std::vector<Real>& out) {
  read_section(f, lines, perline, width, count, out,
               [&out](const char* s, int w) { return store_real(out, s, w); });
}

// Column pointers from 0 to nz, never decreasing; row indices in 0 .. M-1.
void check_structure(int M, int N, int nz, const std::vector<int>& colptr,
                     const std::vector<int>& rowind) {
  if (colptr.size() != static_cast<std::size_t>(N) + 1 ||
      rowind.size() != static_cast<std::size_t>(nz)) {
    incomplete();
  }
  if (colptr[0] != 0 || colptr[static_cast<std::size_t>(N)] != nz) incomplete();
  for (std::size_t j = 0; j < static_cast<std::size_t>(N); ++j) {
    if (colptr[j + 1] < colptr[j]) incomplete();
  }
  for (int r : rowind) {
    if (r < 0 || r >= M) incomplete();
  }
}

template <class Real>
void read_matrix(const char* path, vantra::HBArrays<Real>& out) {
  FilePtr f = open_for_reading(path);
  Header h;
  read_header(f.get(), h);

  int ptr_perline, ptr_width, ind_perline, ind_width;
  ParseIfmt(h.ptrfmt, &ptr_perline, &ptr_width);
  ParseIfmt(h.indfmt, &ind_perline, &ind_width);
  int val_perline = 0, val_width = 0, val_letter = 0;
  // A file without value lines (a pattern) needs no value descriptor.
  if (h.valcrd != 0) ParseRfmt(h.valfmt, &val_perline, &val_width, &val_letter);

  out.M = h.M;
  out.N = h.N;
  out.nz = h.nz;
  read_index_section(f.get(), h.ptrcrd, ptr_perline, ptr_width, i64(h.N) + 1, out.colptr);
  read_index_section(f.get(), h.indcrd, ind_perline, ind_width, h.nz, out.rowind);
  out.has_values = h.valcrd != 0;
  if (out.has_values) {
    read_value_section(f.get(), h.valcrd, val_perline, val_width, h.nz, out.val);
  } else {
    out.val.clear();
  }
  check_structure(h.M, h.N, h.nz, out.colptr, out.rowind);
}

template <class Real>
void read_rhs(const char* path, int j, std::vector<Real>& out) {
  FilePtr f = open_for_reading(path);
  Header h;
  read_header(f.get(), h);
  if (h.nrhs <= 0) vantra::hb_exit("Attempt to read rhs when none is present.\n");
  if (h.rhstype[0] != 'F') {
    vantra::hb_exit(
        "Attempt to read rhs which is not stored in Full form.\n"
        "Rhs must be specified as full. \n");
  }
  if (j < 0 || j >= h.nrhs) {
    vantra::hb_exit("Error: HB file right-hand-size vector #%d in file '%s' not found.\n", j,
                    path);
  }
  int perline, width, letter;
  ParseRfmt(h.rhsfmt, &perline, &width, &letter);
  if (perline <= 0) vantra::hb_exit("Real format in H/B file not supported.\n");

  // s: position of the vector's first value among all right-hand-side values.
  const i64 s = i64(j) * h.M;
  const i64 skip = i64(h.ptrcrd) + h.indcrd + h.valcrd + s / perline;
  Line line;
  for (i64 l = 0; l < skip; ++l) next_line(f.get(), line);

  out.clear();
  out.reserve(static_cast<std::size_t>(std::min<i64>(h.M, kReserveCap)));
  i64 remaining = h.M;
  auto store = [&out](const char* p, int w) { return store_real(out, p, w); };
  if (remaining > 0) {
    next_line(f.get(), line);
    take_fields(line, s % perline, perline, width, remaining, store);
  }
  while (remaining > 0) {  // every line stores a value or ends the process
    next_line(f.get(), line);
    take_fields(line, 0, perline, width, remaining, store);
  }
}

// Control characters in a title or key would break the fixed layout.
void printable_copy(char* out, const char* s, int max_chars) {
  int n = 0;
  for (; n < max_chars && s[n] != '\0'; ++n) {
    unsigned char c = static_cast<unsigned char>(s[n]);
    out[n] = c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
  }
  out[n] = '\0';
}

i64 lines_for(i64 count, i64 perline) { return count > 0 ? (count + perline - 1) / perline : 0; }

void write_integers(std::FILE* f, i64 count, const int* v) {
  for (i64 i = 0; i < count; ++i) {
    std::fprintf(f, "%10lld", static_cast<long long>(v[i]) + 1);
    if ((i + 1) % 8 == 0 || i + 1 == count) std::fputc('\n', f);
  }
}

template <class Real>
void write_reals(std::FILE* f, i64 count, const Real* v) {
  for (i64 i = 0; i < count; ++i) {
    std::fprintf(f, "% 20.12E", static_cast<double>(v[i]));
    if ((i + 1) % 4 == 0 || i + 1 == count) std::fputc('\n', f);
  }
}

template <class Real>
void write_matrix(const char* path, int M, int N, int nz, const int* colptr, const int* rowind,
                  const Real* val, int nrhs, const Real* rhs, const char* title, const char* key,
                  const char* close_message) {
  char title_text[kHBTitleBuffer];
  char key_text[kHBKeyBuffer];
  printable_copy(title_text, title != nullptr ? title : "Generated by Vantramat++", 72);
  printable_copy(key_text, key != nullptr ? key : "VM++", 8);

  std::FILE* f = path != nullptr ? std::fopen(path, "w") : nullptr;
  if (f == nullptr) vantra::hb_exit("Cannot open file: %s\n", path != nullptr ? path : "");
  FilePtr guard(f);  // closes the file if a terminate hook throws

  const i64 npointers = std::max<i64>(i64(N) + 1, 0);
  const i64 nentries = std::max(nz, 0);
  // Right-hand sides are written only when there are values to write; line 5
  // without any right-hand-side line would be read back as a pointer line.
  const i64 nrhsvalues = (nrhs > 0 && M > 0 && rhs != nullptr) ? i64(M) * nrhs : 0;
  const i64 ptrcrd = lines_for(npointers, 8);
  const i64 indcrd = lines_for(nentries, 8);
  const i64 valcrd = lines_for(nentries, 4);
  const i64 rhscrd = lines_for(nrhsvalues, 4);

  std::fprintf(f, "%-72s%-8s\n", title_text, key_text);
  std::fprintf(f, "%14lld%14lld%14lld%14lld%14lld\n",
               static_cast<long long>(ptrcrd + indcrd + valcrd + rhscrd),
               static_cast<long long>(ptrcrd), static_cast<long long>(indcrd),
               static_cast<long long>(valcrd), static_cast<long long>(rhscrd));
  std::fprintf(f, "%3s%11s%14d%14d%14d\n", "RUA", "", M, N, nz);
  std::fprintf(f, "%-16s%-16s%-20s%-20s\n", "(8I10)", "(8I10)", "(4E20.16)", "(4E20.16)");
  if (rhscrd > 0) std::fprintf(f, "F             %d\n", nrhs);
  write_integers(f, npointers, colptr);
  write_integers(f, nentries, rowind);
  write_reals(f, nentries, val);
  write_reals(f, nrhsvalues, rhs);

  const bool write_failed = std::ferror(f) != 0;
  guard.release();
  if (std::fclose(f) != 0 || write_failed) vantra::hb_message("%s", close_message);
}

template <class T>
T* allocate_array(i64 count) {
  std::size_t bytes = static_cast<std::size_t>(std::max<i64>(count, 1)) * sizeof(T);
  void* p = std::malloc(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<T*>(p);
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

template <class Real>
int read_newmat(const char* filename, int* M, int* N, int* nz, int** colptr, int** rowind,
                Real** val) {
  vantra::HBArrays<Real> a;
  read_matrix(filename, a);
  std::unique_ptr<int, FreeDeleter> p(allocate_array<int>(i64(a.N) + 1));
  std::unique_ptr<int, FreeDeleter> r(allocate_array<int>(a.nz));
  std::unique_ptr<Real, FreeDeleter> v(allocate_array<Real>(a.nz));
  std::copy(a.colptr.begin(), a.colptr.end(), p.get());
  std::copy(a.rowind.begin(), a.rowind.end(), r.get());
  if (a.has_values) {
    std::copy(a.val.begin(), a.val.end(), v.get());
  } else {
    std::fill(v.get(), v.get() + a.nz, Real(0));
  }
  *M = a.M;
  *N = a.N;
  *nz = a.nz;
  *colptr = p.release();
  *rowind = r.release();
  *val = v.release();
  return 1;
}

template <class Real>
int read_mat(const char* filename, int colptr[], int rowind[], Real val[]) {
  vantra::HBArrays<Real> a;
  read_matrix(filename, a);
  std::copy(a.colptr.begin(), a.colptr.end(), colptr);
  std::copy(a.rowind.begin(), a.rowind.end(), rowind);
  if (a.has_values) std::copy(a.val.begin(), a.val.end(), val);
  return 1;
}

template <class Real>
int read_rhs_into(const char* filename, Real b[], int j) {
  std::vector<Real> v;
  read_rhs(filename, j, v);
  std::copy(v.begin(), v.end(), b);
  return 1;
}

}  // namespace

int readHB_header(std::FILE* in_file, char* Title, char* Key, char* Type, int* Nrow, int* Ncol,
                  int* Nnzero, int* Nrhs, char* Ptrfmt, char* Indfmt, char* Valfmt, char* Rhsfmt,
                  int* Ptrcrd, int* Indcrd, int* Valcrd, int* Rhscrd, char* Rhstype) {
  if (in_file == nullptr) incomplete();
  Line line;

  // Line 1: title in columns 1-72; the key follows after any blanks.
  next_line(in_file, line);
  const int len1 = line.length - 1;
  copy_text(Title, line.text, len1, 72);
  int k = 72;
  while (k < len1 && is_blank(line.text[k])) ++k;
  copy_text(Key, line.text + std::min(k, len1), len1 - k, 8);

  // Line 2: total, pointer, index, value and right-hand-side line counts.
  next_line(in_file, line);
  const char* p = line.text;
  const char* end = line.text + line.length;
  i64 v = 0;
  next_integer(p, end, v);  // total line count, not used
  bool present = next_integer(p, end, v);
  *Ptrcrd = header_count(present, v, INT32_MAX);
  present = next_integer(p, end, v);
  *Indcrd = header_count(present, v, INT32_MAX);
  present = next_integer(p, end, v);
  *Valcrd = header_count(present, v, INT32_MAX);
  present = next_integer(p, end, v);
  *Rhscrd = header_count(present, v, INT32_MAX);

  // Line 3: type in columns 1-3, then rows, columns, entries (and the
  // elemental entry count, not used). N + 1 pointers must fit a 32-bit size.
  next_line(in_file, line);
  const int len3 = line.length - 1;
  copy_text(Type, line.text, len3, 3);
  p = line.text + std::min(3, len3);
  end = line.text + line.length;
  if (!next_integer(p, end, v)) incomplete();
  *Nrow = header_count(true, v, INT32_MAX);
  if (!next_integer(p, end, v)) incomplete();
  *Ncol = header_count(true, v, INT32_MAX - 1);
  if (!next_integer(p, end, v)) incomplete();
  *Nnzero = header_count(true, v, INT32_MAX);

  // Line 4: the four descriptors.
  next_line(in_file, line);
  char* words[4] = {Ptrfmt, Indfmt, Valfmt, Rhsfmt};
  descriptor_words(line, words);

  // Line 5, present only with right-hand-side lines: type, count.
  if (*Rhscrd != 0) {
    next_line(in_file, line);
    const int len5 = line.length - 1;
    copy_text(Rhstype, line.text, len5, 3);
    p = line.text + std::min(3, len5);
    end = line.text + line.length;
    present = next_integer(p, end, v);
    *Nrhs = header_count(present, v, INT32_MAX);
  } else {
    Rhstype[0] = '\0';
    *Nrhs = 0;
  }
  return 1;
}

int readHB_info(const char* filename, int* M, int* N, int* nz, int* nrhs) {
  FilePtr f = open_for_reading(filename);
  Header h;
  read_header(f.get(), h);
  *M = h.M;
  *N = h.N;
  *nz = h.nz;
  *nrhs = h.nrhs;
  return 1;
}

int ParseIfmt(char* fmt, int* perline, int* width) {
  nullchk(fmt);
  upcase(fmt);
  const int len = static_cast<int>(std::strlen(fmt));
  const int pos = my_index(fmt, 'I');
  // The count stands between the opening character and the I.
  if (pos < 2) char_not_found('I');
  const int count = clamp_int(leading_integer(fmt + 1, fmt + pos));
  // The width stands between the I and the closing character.
  const int w = pos + 1 < len - 1 ? clamp_int(leading_integer(fmt + pos + 1, fmt + len - 1)) : 0;
  if (count <= 0 || w <= 0) char_not_found('I');
  if (perline != nullptr) *perline = count;
  if (width != nullptr) *width = w;
  return w;
}

int ParseRfmt(char* fmt, int* perline, int* width, int* flag) {
  if (fmt == nullptr) {
    if (perline != nullptr) *perline = 0;
    if (width != nullptr) *width = 0;
    if (flag != nullptr) *flag = 0;
    return 0;
  }
  upcase(fmt);
  // After a scale factor (1P or 1P,) the count follows directly; otherwise
  // it follows the opening parenthesis.
  const char* t = fmt;
  if (const char* scale = std::strchr(fmt, 'P')) {
    t = scale + 1;
    if (*t == ',') ++t;
  } else if (*t != '\0') {
    ++t;
  }
  char letter = 0;
  if (std::strchr(t, 'E') != nullptr) {
    letter = 'E';
  } else if (std::strchr(t, 'D') != nullptr) {
    letter = 'D';
  } else if (std::strchr(t, 'F') != nullptr) {
    letter = 'F';
  } else {
    vantra::hb_exit("Real format in H/B file not supported.\n");
  }
  const char* at = std::strchr(t, letter);
  if (at == t) char_not_found(letter);
  const char* point = std::strchr(at + 1, '.');
  if (point == nullptr) char_not_found('.');
  const int count = clamp_int(leading_integer(t, at));
  const int w = clamp_int(leading_integer(at + 1, point));
  if (count <= 0 || w <= 0) char_not_found(letter);
  if (perline != nullptr) *perline = count;
  if (width != nullptr) *width = w;
  if (flag != nullptr) *flag = letter;
  return w;
}

int readHB_mat_double(const char* filename, int colptr[], int rowind[], double val[]) {
  return read_mat(filename, colptr, rowind, val);
}

int readHB_mat_float(const char* filename, int colptr[], int rowind[], float val[]) {
  return read_mat(filename, colptr, rowind, val);
}

int readHB_newmat_double(const char* filename, int* M, int* N, int* nz, int** colptr,
                         int** rowind, double** val) {
  return read_newmat(filename, M, N, nz, colptr, rowind, val);
}

int readHB_newmat_float(const char* filename, int* M, int* N, int* nz, int** colptr,
                        int** rowind, float** val) {
  return read_newmat(filename, M, N, nz, colptr, rowind, val);
}

int readHB_rhs_double(const char* filename, double b[], int j) {
  return read_rhs_into(filename, b, j);
}

int readHB_rhs_float(const char* filename, float b[], int j) {
  return read_rhs_into(filename, b, j);
}

int writeHB_mat_double(const char* filename, int M, int N, int nz, const int colptr[],
                       const int rowind[], const double val[], int nrhs, const double rhs[],
                       const char* Title, const char* Key) {
  write_matrix(filename, M, N, nz, colptr, rowind, val, nrhs, rhs, Title, Key,
               "Error closing file in writeHB_mat_double().\n");
  return 1;
}

int writeHB_mat_float(const char* filename, int M, int N, int nz, const int colptr[],
                      const int rowind[], const float val[], int nrhs, const float rhs[],
                      const char* Title, const char* Key) {
  write_matrix(filename, M, N, nz, colptr, rowind, val, nrhs, rhs, Title, Key,
               "Error closing file in writeHB_mat_float().\n");
  return 1;
}

namespace vantra {

void readHB_arrays(const char* filename, HBArrays<double>& out) { read_matrix(filename, out); }

void readHB_rhs_values(const char* filename, int j, std::vector<double>& b) {
  read_rhs(filename, j, b);
}

}  // namespace vantra
