// Chooses the reader for the MATRIX file by content and extension.
#include "tools/vantra-solve/matrix_input.h"

#include <cctype>
#include <fstream>

#include "tools/vantra-solve/mm_reader.h"
#include "tools/vantra-solve/paths.h"

namespace vantra_solve {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Harwell-Boeing type: value type (real, complex, pattern), structure
// (symmetric, unsymmetric, hermitian, skew, rectangular), assembled/elemental.
bool is_type_code(const std::string& t) {
  if (t.size() != 3) return false;
  const std::string s = lower(t);
  return std::string("rcpiq").find(s[0]) != std::string::npos &&
         std::string("suhzr").find(s[1]) != std::string::npos && (s[2] == 'a' || s[2] == 'e');
}

std::string extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return lower(path.substr(dot + 1));
}

// The triplets a reader hands over must describe an m x n matrix.
bool consistent(const Problem& p, std::string& error) {
  if (p.m < 0 || p.n < 0 || p.row.size() != p.col.size() || p.row.size() != p.val.size()) {
    error = "the reader returned inconsistent sizes";
    return false;
  }
  for (std::size_t k = 0; k < p.row.size(); ++k) {
    if (p.row[k] < 0 || p.row[k] >= p.m || p.col[k] < 0 || p.col[k] >= p.n) {
      error = "the reader returned an entry outside the matrix";
      return false;
    }
  }
  return true;
}

}  // namespace

bool looks_like_hb(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  if (has_mm_banner(line)) return false;
  const std::string ext = extension(path);
  if (is_type_code(ext) || ext == "hb" || ext == "rb") return true;
  std::getline(in, line);
  if (!std::getline(in, line)) return false;
  return is_type_code(line.substr(0, 3));
}

bool load_matrix(const std::string& path, Problem& out, std::string& error) {
  out = Problem();
  // Standard input is read once, as Matrix Market.
  if (path == kStdinArg) {
    if (!read_mm_matrix_file(path, out, error)) return false;
    out.title = "standard input";
    return true;
  }
  if (!check_input_path(path, error)) return false;
  // Only a regular file can be probed for its format and read again; a pipe
  // is read once, as Matrix Market.
  if (is_regular_file(path) && looks_like_hb(path)) {
    if (&read_hb_problem == nullptr) {
      error = path + ": Harwell-Boeing input is not available in this build";
      return false;
    }
    if (!read_hb_problem(path, out, error)) {
      if (error.empty()) error = "cannot read the Harwell-Boeing file";
      if (error.find(path) == std::string::npos) error = path + ": " + error;
      return false;
    }
    if (!consistent(out, error)) {
      error = path + ": " + error;
      return false;
    }
    out.title = out.title.empty() ? path : path + ": " + out.title;
    return true;
  }
  if (!read_mm_matrix_file(path, out, error)) return false;
  out.title = path;
  return true;
}

}  // namespace vantra_solve
