// A generated problem (--generate KIND) as the tool's Problem: A as triplets,
// b from the generator.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_GENERATED_INPUT_H
#define VANTRA_TOOLS_VANTRA_SOLVE_GENERATED_INPUT_H

#include "tools/generate/generated_problem.h"
#include "tools/vantra-solve/problem.h"

namespace vantra_solve {

Problem generated_problem(const vantra_generate::Generator& gen);

}  // namespace vantra_solve

#endif
