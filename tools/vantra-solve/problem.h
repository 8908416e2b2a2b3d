// A least-squares problem as vantra-solve reads it: A as 0-based triplets and,
// when the matrix file carries one, its first right-hand side.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_PROBLEM_H
#define VANTRA_TOOLS_VANTRA_SOLVE_PROBLEM_H

#include <string>
#include <vector>

namespace vantra_solve {

// A is m x n with entries (row[k], col[k], val[k]), 0-based, k < row.size().
// The triplets describe the whole matrix (symmetric storage already expanded
// into both triangles); they may come in any order, and repeated positions are
// summed when the matrix is handed to the host. Stored zeros are kept.
// b holds m values when b_from_file is true (the file's first right-hand side).
struct Problem {
  int m = 0;
  int n = 0;
  std::vector<int> row;
  std::vector<int> col;
  std::vector<double> val;
  std::vector<double> b;
  bool b_from_file = false;
  std::string b_name;  // what b_from_file's b is, when not the file's ("generator")
  std::string title;  // free text shown by the tool (file title, generator name)
};

}  // namespace vantra_solve

using vantra_solve::Problem;

// Reads a Harwell-Boeing file into `out` (triplets as above; b from the first
// right-hand side when the file has one). Returns false with a one-line reason
// in `error` when the file cannot be used. Defined only in builds that include
// the Harwell-Boeing reader; the tool tests `&read_hb_problem != nullptr`.
bool read_hb_problem(const std::string& path, Problem& out, std::string& error)
    __attribute__((weak));

#endif
