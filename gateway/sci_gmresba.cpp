// vantra_gmresba: min ||b - A x||_2 by restarted BA-GMRES with B = A^T.
#include "gateway/gmres_command.h"

int sci_gmresba(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return vantra::run_plain_gmres_command(fname, vantra::Method::GmresBA); });
}
