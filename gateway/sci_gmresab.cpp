// vantra_gmresab: min ||b - A x||_2 by restarted AB-GMRES with B = A^T.
#include "gateway/gmres_command.h"

int sci_gmresab(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return vantra::run_plain_gmres_command(fname, vantra::Method::GmresAB); });
}
