// Matrix Market output of a dense column (the solution x).
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_MM_WRITER_H
#define VANTRA_TOOLS_VANTRA_SOLVE_MM_WRITER_H

#include <string>
#include <vector>

namespace vantra_solve {

// Writes "%%MatrixMarket matrix array real general", the comment line (if not
// empty), "n 1" and the values with 17 significant digits, so that reading the
// file back gives the same doubles. False with a reason in `error` on failure.
bool write_mm_array(const std::string& path, const std::vector<double>& values,
                    const std::string& comment, std::string& error);

// The file name for method `method` when several are written: x.mtx -> x_<method>.mtx.
std::string per_method_path(const std::string& path, const std::string& method);

}  // namespace vantra_solve

#endif
