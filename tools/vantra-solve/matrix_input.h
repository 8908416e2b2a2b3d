// Reading the MATRIX argument: Matrix Market, or Harwell-Boeing when this
// build carries the Harwell-Boeing reader.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_MATRIX_INPUT_H
#define VANTRA_TOOLS_VANTRA_SOLVE_MATRIX_INPUT_H

#include <string>

#include "tools/vantra-solve/problem.h"

namespace vantra_solve {

// True for a Harwell-Boeing file: no Matrix Market banner and either an
// extension that is a type code (.rra, .rua, .rsa, .psa, ...; .hb, .rb) or a
// type code in columns 1-3 of the third line.
bool looks_like_hb(const std::string& path);

// Reads A (and b, for a Harwell-Boeing file with a right-hand side); "-"
// reads Matrix Market from standard input. The title names the file (and, for
// Harwell-Boeing, the file's own title and key).
bool load_matrix(const std::string& path, Problem& out, std::string& error);

}  // namespace vantra_solve

#endif
