// [x, iter, relres, info] = vantra_lsq(A, b [, opts]): min ||b - A x||_2 with
// the method and its parameters chosen by the automatic solver (Method::Auto
// of the shared solve), one plan for all columns of b. Result 3 is
// ||b - A x|| / ||b|| recomputed from x; info names the choice: chosen (the
// method that produced x), omega and nin of NR-SOR, restart, maxit, colours.
#include "gateway/command_scope.h"
#include "gateway/gmres_command.h"
#include "gateway/lsq_options.h"
#include "gateway/vantragate.h"

namespace vantra {
namespace {

int lsq_command(char* fname) {
  GmresProblem problem;
  if (!read_gmres_problem(fname, 3, problem)) return 0;
  Options options;
  if (!read_lsq_options(fname, 3, problem.n, problem.k, options)) return 0;
  return solve_and_hand_over(fname, Method::Auto, problem, options);
}

}  // namespace
}  // namespace vantra

int sci_lsq(char* fname) {
  return vantra::run_command(fname, [fname] { return vantra::lsq_command(fname); });
}
