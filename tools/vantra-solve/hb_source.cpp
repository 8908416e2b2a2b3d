// Harwell-Boeing input of vantra-solve: the matrix as triplets (symmetric and
// skew-symmetric storage expanded into both triangles, a pattern read as
// ones) and, when the file holds full right-hand sides, the first of them.
// The reader's messages and exits become the tool's error string.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/vantra_fatal.h"
#include "sparse/iohb.h"
#include "sparse/iohb_arrays.h"
#include "tools/vantra-solve/problem.h"

namespace {

// While alive, the reader's exits throw vantra::FatalExit and its messages
// are kept instead of printed.
class ReaderExitsAsExceptions {
 public:
  ReaderExitsAsExceptions()
      : hook_(vantra::set_terminate_hook(vantra::throw_on_terminate)),
        quiet_(vantra::hb_set_quiet(true)) {}
  ~ReaderExitsAsExceptions() {
    vantra::hb_set_quiet(quiet_);
    vantra::set_terminate_hook(hook_);
  }
  ReaderExitsAsExceptions(const ReaderExitsAsExceptions&) = delete;
  ReaderExitsAsExceptions& operator=(const ReaderExitsAsExceptions&) = delete;

 private:
  vantra::TerminateHook hook_;
  bool quiet_;
};

// The reader's last message on one line.
std::string reader_message() {
  std::string out;
  for (const char* p = vantra::hb_last_message(); *p != '\0'; ++p) {
    out += (*p == '\n') ? ' ' : *p;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string trimmed(const std::string& s) {
  std::size_t first = 0, last = s.size();
  while (first < last && s[first] == ' ') ++first;
  while (last > first && s[last - 1] == ' ') --last;
  return s.substr(first, last - first);
}

// Titles written by Fortran programs often begin with a carriage-control
// character: '1' (new page), '0' (double space) or '+' (overprint), directly
// followed by the text. It is dropped when a letter follows it, so that a
// title that opens with a number ("100 x 100 ...") keeps it.
std::string without_carriage_control(const std::string& title) {
  if (title.size() >= 2 && (title[0] == '1' || title[0] == '0' || title[0] == '+') &&
      std::isalpha(static_cast<unsigned char>(title[1])))
    return title.substr(1);
  return title;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool read_hb_problem(const std::string& path, Problem& out, std::string& error) {
  ReaderExitsAsExceptions guard;
  try {
    char title[kHBTitleBuffer], key[kHBKeyBuffer], type[kHBTypeBuffer], rhstype[kHBTypeBuffer];
    char ptrfmt[kHBLineBuffer], indfmt[kHBLineBuffer], valfmt[kHBLineBuffer], rhsfmt[kHBLineBuffer];
    int M, N, nz, nrhs, ptrcrd, indcrd, valcrd, rhscrd;
    {
      std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "r"));
      if (!f) {
        error = "cannot open file for reading";
        return false;
      }
      readHB_header(f.get(), title, key, type, &M, &N, &nz, &nrhs, ptrfmt, indfmt, valfmt, rhsfmt,
                    &ptrcrd, &indcrd, &valcrd, &rhscrd, rhstype);
    }
    const char value_type = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    const char structure = static_cast<char>(std::toupper(static_cast<unsigned char>(type[1])));
    const char assembly = static_cast<char>(std::toupper(static_cast<unsigned char>(type[2])));
    if (value_type == 'C') {
      error = "complex Harwell-Boeing matrices (type " + std::string(type) + ") are not supported";
      return false;
    }
    if (assembly == 'E') {
      error =
          "elemental Harwell-Boeing matrices (type " + std::string(type) + ") are not supported";
      return false;
    }
    const bool symmetric = structure == 'S' || structure == 'H';
    const bool skew = structure == 'Z';
    if ((symmetric || skew) && M != N) {
      error = "a symmetric Harwell-Boeing matrix must be square";
      return false;
    }

    vantra::HBArrays<double> a;
    vantra::readHB_arrays(path.c_str(), a);
    const bool pattern = value_type == 'P' || !a.has_values;

    Problem p;
    p.m = a.M;
    p.n = a.N;
    const std::size_t capacity = static_cast<std::size_t>(a.nz) * ((symmetric || skew) ? 2 : 1);
    p.row.reserve(capacity);
    p.col.reserve(capacity);
    p.val.reserve(capacity);
    for (int j = 0; j < a.N; ++j) {
      for (int k = a.colptr[static_cast<std::size_t>(j)];
           k < a.colptr[static_cast<std::size_t>(j) + 1]; ++k) {
        const int i = a.rowind[static_cast<std::size_t>(k)];
        const double v = pattern ? 1.0 : a.val[static_cast<std::size_t>(k)];
        p.row.push_back(i);
        p.col.push_back(j);
        p.val.push_back(v);
        if ((symmetric || skew) && i != j) {  // the other triangle
          p.row.push_back(j);
          p.col.push_back(i);
          p.val.push_back(skew ? -v : v);
        }
      }
    }
    if (nrhs > 0 && rhstype[0] == 'F') {
      vantra::readHB_rhs_values(path.c_str(), 0, p.b);
      p.b_from_file = true;
    }
    const std::string t = trimmed(without_carriage_control(title)), k = trimmed(key);
    p.title = k.empty() ? t : t + " [" + k + "]";
    out = std::move(p);
    return true;
  } catch (const vantra::FatalExit&) {
    error = reader_message();
    return false;
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read the matrix";
    return false;
  }
}
