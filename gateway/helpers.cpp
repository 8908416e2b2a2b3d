// Argument helpers shared by the seven commands: reading the sparse matrix and
// the right-hand side, optional scalars with defaults, range checks,
// allocation with an error report, and the non-convergence warning.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/index_shift.h"
#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "host/message_format.h"

using host::SciErr;

namespace {

// A failed api call is passed to the host's printError; the helper then fails.
bool api_failed(SciErr& err) {
  if (err.iErr == 0) return false;
  host::printError(&err, 0);
  return true;
}

// Variable address and dimensions at `pos`.
bool address_and_dims(int pos, int** addr, int* rows, int* cols) {
  SciErr err = host::getVarAddressFromPosition(host::pvApiCtx, pos, addr);
  if (api_failed(err)) return false;
  err = host::getVarDimension(host::pvApiCtx, *addr, rows, cols);
  return !api_failed(err);
}

// Refuses an argument of the wrong type: the command's own sentence `own`
// (placeholders: name, position), then Scilab's usual form naming what is
// expected and what was given.
void refuse_type(char* fname, int pos, int* addr, const char* own, const char* expected) {
  std::string msg = host::format_string(own, fname, pos);
  msg += host::format_string(_("%s: Wrong type for input argument #%d: %s expected, %s given.\n"),
                             fname, pos, expected,
                             host::var_kind_description(host::getVarKind(host::pvApiCtx, addr)));
  host::Scierror(204, "%s", msg.c_str());
}

// Common part of the optional readers: 1 = value read into *value, 2 = default
// selected, 0 = failure. `blank` chooses the message variant of the reader.
int read_optional_scalar(char* fname, int pos, int rhs, bool integral, double* value) {
  if (rhs < pos) return 2;
  int* addr = nullptr;
  int rows = 0, cols = 0;
  if (!address_and_dims(pos, &addr, &rows, &cols)) return 0;
  if (rows == 0) return 2;
  if (!host::isDoubleType(host::pvApiCtx, addr)) {
    refuse_type(fname, pos, addr,
                integral ? _("%s: input %d must be a dense matrix of double\n")
                         : _("%s: input %d must be a dense matrix of double \n"),
                integral ? _("A real integral scalar") : _("A real scalar"));
    return 0;
  }
  if (rows != 1 || cols != 1) {
    host::Scierror(204, _("%s: input %d must be a scalar \n"), fname, pos);
    return 0;
  }
  double v = 0.0;
  host::getScalarDouble(host::pvApiCtx, addr, &v);  // record not examined
  *value = v;
  return 1;
}

}  // namespace

int vantra_getmatrix(char* fname, int pos, int* m, int* n, int* nnz, int** rowCounts,
                     int** colIndices, double** values, int** rowPtr) {
  *rowPtr = nullptr;
  int* addr = nullptr;
  SciErr err = host::getVarAddressFromPosition(host::pvApiCtx, pos, &addr);
  if (api_failed(err)) return 0;
  if (!host::isSparseType(host::pvApiCtx, addr)) {
    refuse_type(fname, pos, addr, _("%s: input %d must be a sparse matrix \n"),
                _("A real sparse matrix"));
    return 0;
  }
  err = host::getSparseMatrix(host::pvApiCtx, addr, m, n, nnz, rowCounts, colIndices, values);
  if (api_failed(err)) return 0;
  // Row pointers first, so that a failure leaves the host's matrix untouched.
  std::size_t count = static_cast<std::size_t>(*m > 0 ? *m : 0) + 1;
  int* ptr = static_cast<int*>(std::calloc(count, sizeof(int)));
  if (ptr == nullptr) {
    host::Scierror(112, "%s: No more memory.\n", fname);
    return 0;
  }
  // Through locals: a store through an int pointer could otherwise change
  // *nnz or *m for the compiler, which would then read them at every step
  // and leave the loop unvectorised.
  const int* counts = *rowCounts;
  const int rows = *m;
  vantra::shift_indices(*colIndices, *nnz, -1);
  for (int i = 1; i <= rows; ++i) ptr[i] = ptr[i - 1] + counts[i - 1];
  *rowPtr = ptr;
  return 1;
}

int vantra_getvector(char* fname, int pos, int expectedRows, int* rows, int* cols,
                     double** values) {
  int* addr = nullptr;
  if (!address_and_dims(pos, &addr, rows, cols)) return 0;
  if (!host::isDoubleType(host::pvApiCtx, addr)) {
    refuse_type(fname, 2, addr, _("%s: input %d must be a dense matrix \n"),
                _("A real column vector"));
    return 0;
  }
  if (*cols != 1) {
    host::Scierror(204, _("%s: input %d must be a vector \n"), fname, 2);
    return 0;
  }
  if (*rows != expectedRows) {
    host::Scierror(204, _("%s: input %d must have the same row length than input %d \n"), fname,
                   2, 1);
    return 0;
  }
  SciErr err = host::getMatrixOfDouble(host::pvApiCtx, addr, rows, cols, values);
  return api_failed(err) ? 0 : 1;
}

int vantra_getScalarIntegerFromScalarDouble(char* fname, int pos, int rhs, int defaultValue,
                                            int* value) {
  double v = 0.0;
  int got = read_optional_scalar(fname, pos, rhs, true, &v);
  if (got == 0) return 0;
  if (got == 2) {
    *value = defaultValue;
    return 1;
  }
  if (v > 2147483647.0) {
    host::Scierror(999,
                   _("%s: Too large integer value in argument #%d: found %e while maximum value "
                     "is %d.\n"),
                   fname, pos, v, INT_MAX);
    return 0;
  }
  if (v < -2147483648.0) {
    host::Scierror(999,
                   _("%s: Too large integer value in argument #%d: found %e while minimum value "
                     "is %d.\n"),
                   fname, pos, v, INT_MIN);
    return 0;
  }
  // NaN fails both bounds above; it truncates to INT_MIN as the host does.
  int truncated = (v != v) ? INT_MIN : static_cast<int>(v);
  if (static_cast<double>(truncated) != v) {
    host::Scierror(999,
                   _("%s: Wrong integer in argument #%d: found %e which is different from the "
                     "closest integer %d.\n"),
                   fname, pos, v, truncated);
    return 0;
  }
  *value = truncated;
  return 1;
}

int vantra_getScalarDouble(char* fname, int pos, int rhs, double defaultValue, double* value) {
  double v = 0.0;
  int got = read_optional_scalar(fname, pos, rhs, false, &v);
  if (got == 0) return 0;
  *value = (got == 2) ? defaultValue : v;
  return 1;
}

int vantra_checkIntegerInRange(char* fname, int pos, int value, int lower, int upper) {
  if (value > upper) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must be < %d.\n"), fname, pos,
                   upper);
    return 0;
  }
  if (value < lower) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must be > %d.\n"), fname, pos,
                   lower);
    return 0;
  }
  return 1;
}

int vantra_checkDoubleInRange(char* fname, int pos, double value, double lower, double upper) {
  if (value > upper) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must be < %f.\n"), fname, pos,
                   upper);
    return 0;
  }
  if (value < lower) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must be > %f.\n"), fname, pos,
                   lower);
    return 0;
  }
  return 1;
}

int vantra_getArgumentTol(char* fname, int pos, double* tol) {
  if (!vantra_getScalarDouble(fname, pos, host::com_.rhs, 1e-6, tol)) return 0;
  return vantra_checkDoubleInRange(fname, pos, *tol, 0.0, 1.0);
}

int vantra_getArgumentMaxiter(char* fname, int pos, int m, int n, int* maxit) {
  int def = m < n ? m : n;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, pos, host::com_.rhs, def, maxit)) return 0;
  return vantra_checkIntegerInRange(fname, pos, *maxit, 0, INT_MAX);
}

namespace {
int alloc_bytes(char* fname, int count, std::size_t width, void** out) {
  *out = nullptr;
  if (count < 0) {
    host::Scierror(112, "%s: No more memory.\n", fname);
    return 0;
  }
  // A request for zero elements still yields a pointer the caller can free.
  std::size_t bytes = static_cast<std::size_t>(count) * width;
  void* p = std::malloc(bytes > 0 ? bytes : 1);
  if (p == nullptr) {
    host::Scierror(112, "%s: No more memory.\n", fname);
    return 0;
  }
  *out = p;
  return 1;
}
}  // namespace

int vantra_allocDoubleVector(char* fname, int count, double** out) {
  void* p = nullptr;
  int ok = alloc_bytes(fname, count, sizeof(double), &p);
  *out = static_cast<double*>(p);
  return ok;
}

int vantra_allocIntVector(char* fname, int count, int** out) {
  void* p = nullptr;
  int ok = alloc_bytes(fname, count, sizeof(int), &p);
  *out = static_cast<int*>(p);
  return ok;
}

int vantra_warningNonconvergence(char* fname) {
  host::sciprint(_("%s: Warning :\n"), fname);
  host::sciprint("%s", _("Algorithm did not converge.\n"));
  return 0;
}
