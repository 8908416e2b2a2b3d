// Result hand-over of the GMRES commands.
#include "gateway/gmres_results.h"

#include <cstdlib>
#include <cstring>

#include "gateway/vantragate.h"
#include "host/host_api.h"

// Places x, the iteration count and the tolerance value right after the inputs, copying x into a
// temporary buffer that is freed on each path once allocated.
int vantra_handGmresResults(char* fname, const double* x, int n, int solverReturn, int iterations,
                            double tol) {
  double* buffer = nullptr;
  if (!vantra_allocDoubleVector(fname, n, &buffer)) return 0;
  if (n > 0) std::memcpy(buffer, x, static_cast<std::size_t>(n) * sizeof(double));
  const int rhs = host::com_.rhs;
  host::SciErr err = host::createMatrixOfDouble(host::pvApiCtx, rhs + 1, n, 1, buffer);
  if (err.iErr != 0) {
    host::printError(&err, 0);
    std::free(buffer);
    return 0;
  }
  // Warns only once x exists, so a failed creation gives the host's error alone.
  if (solverReturn != 0) vantra_warningNonconvergence(fname);
  host::createScalarDouble(host::pvApiCtx, rhs + 2, static_cast<double>(iterations));
  host::createScalarDouble(host::pvApiCtx, rhs + 3, tol);
  std::free(buffer);
  host::intersci_.lhsvar[0] = rhs + 1;
  // Set only for requested outputs; count and tolerance are created regardless.
  if (host::com_.lhs >= 2) host::intersci_.lhsvar[1] = rhs + 2;
  if (host::com_.lhs >= 3) host::intersci_.lhsvar[2] = rhs + 3;
  return 1;
}
