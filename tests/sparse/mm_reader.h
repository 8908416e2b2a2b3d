// A minimal Matrix Market reader for the tests and benchmarks: coordinate
// files with real, integer or pattern values, general symmetry. Entries are
// returned 0-based in file order.
#ifndef VANTRA_TESTS_SPARSE_MM_READER_H
#define VANTRA_TESTS_SPARSE_MM_READER_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct MmMatrix {
  int rows = 0, cols = 0;
  std::vector<int> ri, ci;
  std::vector<double> v;
};

// False when the file is absent or not a general coordinate matrix.
inline bool read_matrix_market(const std::string& path, MmMatrix& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string banner;
  std::getline(in, banner);
  if (banner.find("coordinate") == std::string::npos ||
      banner.find("general") == std::string::npos)
    return false;
  const bool pattern = banner.find("pattern") != std::string::npos;
  std::string text;
  do {
    if (!std::getline(in, text)) return false;
  } while (!text.empty() && text[0] == '%');
  std::istringstream size_line(text);
  long nnz = 0;
  if (!(size_line >> out.rows >> out.cols >> nnz)) return false;
  out.ri.resize(nnz);
  out.ci.resize(nnz);
  out.v.assign(nnz, 1.0);
  for (long t = 0; t < nnz; t++) {
    if (!(in >> out.ri[t] >> out.ci[t])) return false;
    if (!pattern && !(in >> out.v[t])) return false;
    out.ri[t]--;
    out.ci[t]--;
  }
  return true;
}

#endif
