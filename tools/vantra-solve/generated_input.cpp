/*
 * Has the generator produce all gen.m rows as one block, expands the row pointers into one row
 * index per entry, and moves the other arrays into the Problem.
 */
#include "tools/vantra-solve/generated_input.h"

namespace vantra_solve {

Problem generated_problem(const vantra_generate::Generator& gen) {
  vantra_generate::RowBlock rows;
  vantra_generate::generate_rows(gen, 0, gen.m, &rows);
  Problem p;
  p.m = static_cast<int>(gen.m);
  p.n = static_cast<int>(gen.n);
  p.row.reserve(rows.col.size());
  // Row pointers {0, 2, 3} give row indices 0, 0, 1.
  for (long long i = 0; i < gen.m; ++i)
    for (long long k = rows.ptr[i]; k < rows.ptr[i + 1]; ++k) p.row.push_back(static_cast<int>(i));
  p.col = std::move(rows.col);
  p.val = std::move(rows.val);
  p.b = std::move(rows.b);
  p.b_from_file = true;
  p.b_name = "generator";
  p.title = vantra_generate::describe(gen);
  return p;
}

}  // namespace vantra_solve
