// Output of the runs: one JSON object per line, or a readable table.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_REPORT_H
#define VANTRA_TOOLS_VANTRA_SOLVE_REPORT_H

#include <string>

#include "tools/vantra-solve/run.h"
#include "tools/vantra-solve/sparse_rows.h"

namespace vantra_solve {

// {"method": ..., "available": ..., "m": ..., "n": ..., "nnz": ..., "iterations": ...,
//  "residual": ..., "relres": ..., "nrel": ..., "seconds": ..., "converged": ...,
//  "warning": ..., "error": {"code": ..., "message": ...} or null}, no line break.
//  "status": ..., "message": ... [, "history": [...] when asked for]
std::string json_line(const RunResult& r, const SparseRows& a, bool with_history = false);

// The size of A as the lines show it (for a matrix no process holds whole).
struct Shape {
  long long m = 0;
  long long n = 0;
  long long nnz = 0;
};
std::string json_line(const RunResult& r, const Shape& a, bool with_history = false);

// JSON string literal of arbitrary bytes (control characters escaped).
std::string json_string(const std::string& s);

std::string table_header();
std::string table_row(const RunResult& r, const SparseRows& a);
std::string table_row(const RunResult& r, const Shape& a);

}  // namespace vantra_solve

#endif
