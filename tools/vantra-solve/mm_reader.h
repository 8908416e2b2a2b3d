// Matrix Market input: coordinate files (real, integer or pattern; general,
// symmetric or skew-symmetric) for A, and array or coordinate files for b.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_MM_READER_H
#define VANTRA_TOOLS_VANTRA_SOLVE_MM_READER_H

#include <istream>
#include <string>
#include <vector>

#include "tools/vantra-solve/problem.h"

namespace vantra_solve {

// A dense matrix, column-major.
struct DenseMatrix {
  int rows = 0;
  int cols = 0;
  std::vector<double> values;
};

// Reads a matrix into out.m, out.n and the triplets (b is left alone). Array
// files are accepted too: their nonzero values become the triplets. Values
// must be finite decimal numbers (no hexadecimal, inf or nan). On failure
// returns false with "<name>:<line>: <reason>" in `error`.
// The _file forms read standard input for the path "-" (named <stdin> in
// messages) and check the path first (see paths.h).
bool read_mm_matrix(std::istream& in, const std::string& name, Problem& out, std::string& error);
bool read_mm_matrix_file(const std::string& path, Problem& out, std::string& error);

// Reads an array or coordinate file as a dense matrix (a right-hand side);
// the shape is kept as the file gives it.
bool read_mm_dense(std::istream& in, const std::string& name, DenseMatrix& out, std::string& error);
bool read_mm_dense_file(const std::string& path, DenseMatrix& out, std::string& error);

// True when the stream starts with the Matrix Market banner.
bool has_mm_banner(const std::string& first_line);

}  // namespace vantra_solve

#endif
