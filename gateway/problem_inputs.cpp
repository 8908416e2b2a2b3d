// The right-hand sides b (m x k, one solve per column) and the optional
// initial guess x0 (n x k) of the commands.
#include <cstddef>

#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace {

bool address_and_dims(int pos, int** addr, int* rows, int* cols) {
  host::SciErr err = host::getVarAddressFromPosition(host::pvApiCtx, pos, addr);
  if (err.iErr == 0) err = host::getVarDimension(host::pvApiCtx, *addr, rows, cols);
  if (err.iErr == 0) return true;
  host::printError(&err, 0);
  return false;
}

}  // namespace

int vantra_getRightHandSides(char* fname, int pos, int m, int* k, double** values) {
  int* addr = nullptr;
  int rows = 0, cols = 0;
  if (!address_and_dims(pos, &addr, &rows, &cols)) return 0;
  // Several columns of the right length: one solve each. Every other shape
  // is judged, and refused with its message, by the single-column reader.
  if (cols > 1 && rows == m && host::isDoubleType(host::pvApiCtx, addr) &&
      !host::isHypermatType(host::pvApiCtx, addr)) {
    host::SciErr err = host::getMatrixOfDouble(host::pvApiCtx, addr, &rows, &cols, values);
    if (err.iErr != 0) {
      host::printError(&err, 0);
      return 0;
    }
    *k = cols;
    return 1;
  }
  *k = 1;
  return vantra_getvector(fname, pos, m, &rows, &cols, values);
}

int vantra_getInitialGuess(char* fname, int pos, int rhs, int n, int k, const double** values) {
  *values = nullptr;
  if (rhs < pos) return 1;
  int* addr = nullptr;
  int rows = 0, cols = 0;
  if (!address_and_dims(pos, &addr, &rows, &cols)) return 0;
  const bool is_double = host::isDoubleType(host::pvApiCtx, addr) != 0;
  if (is_double && rows == 0 && cols == 0) return 1;  // [] keeps x0 = 0
  if (!is_double) {
    host::Scierror(204, _("%s: Wrong type for input argument #%d: A real matrix expected.\n"),
                   fname, pos);
    return 0;
  }
  if (rows != n || cols != k) {
    host::Scierror(204, _("%s: Wrong size for input argument #%d: A %d-by-%d matrix expected.\n"),
                   fname, pos, n, k);
    return 0;
  }
  double* data = nullptr;
  host::SciErr err = host::getMatrixOfDouble(host::pvApiCtx, addr, &rows, &cols, &data);
  if (err.iErr != 0) {
    host::printError(&err, 0);
    return 0;
  }
  if (!vantra_checkFiniteValues(fname, pos, data, static_cast<long long>(n) * k)) return 0;
  *values = data;
  return 1;
}
