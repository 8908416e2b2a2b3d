// Reading of vantra_lsq's option structure, field by field.
#include "gateway/lsq_options.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace vantra {
namespace {

// Turns the optional structure argument into solver options in two passes. The first walks the
// names the structure carries, marks the known ones in a Present record and refuses the rest; the
// second fetches, checks and stores the values. A missing field and an empty [] both count as not
// given and leave the option as it was. Reading stops at the first error, and the caller's options
// change only once the whole structure is accepted.
const char* const kFields[] = {"tol", "maxit", "x0", "memory_limit"};

bool report_failed(host::SciErr& err) {
  if (err.iErr == 0) return false;
  host::printError(&err, 0);
  return true;
}

// Which of kFields the structure has.
struct Present {
  // Slot f belongs to kFields[f], so a new field name needs this size and the loops over 4 changed
  // with it.
  bool field[4] = {false, false, false, false};
  bool has(const char* name) const {
    for (int f = 0; f < 4; ++f)
      if (std::strcmp(name, kFields[f]) == 0) return field[f];
    return false;
  }
};

// A field's value: its address and dimensions; *given = false for [] or an
// absent field.
bool field_value(const Present& present, int* st, const char* name, int** addr, int* rows,
                 int* cols, bool* given) {
  *given = false;
  // An absent field is not looked up, so addr, rows and cols stay untouched; callers must test
  // given before using them.
  if (!present.has(name)) return true;
  host::SciErr err = host::getStructFieldAddress(host::pvApiCtx, st, name, addr);
  if (report_failed(err)) return false;
  err = host::getVarDimension(host::pvApiCtx, *addr, rows, cols);
  if (report_failed(err)) return false;
  *given = !(host::isDoubleType(host::pvApiCtx, *addr) && *rows == 0 && *cols == 0);
  return true;
}

// A real scalar field (a NaN is refused: it passes no range test).
bool scalar_field(char* fname, int pos, const Present& present, int* st, const char* name,
                  bool* given, double* value) {
  int* addr = nullptr;
  int rows = 0, cols = 0;
  if (!field_value(present, st, name, &addr, &rows, &cols, given)) return false;
  if (!*given) return true;
  // Type and shape are settled before the scalar is fetched. An empty value that is not of double
  // type counts as given, so it is refused here instead of meaning the default.
  if (!host::isDoubleType(host::pvApiCtx, addr) || host::isVarComplex(host::pvApiCtx, addr) ||
      rows != 1 || cols != 1) {
    host::Scierror(204, _("%s: Field \"%s\" of input argument #%d must be a real scalar.\n"),
                   fname, name, pos);
    return false;
  }
  host::getScalarDouble(host::pvApiCtx, addr, value);
  if (std::isnan(*value)) {
    host::Scierror(204, _("%s: Field \"%s\" of input argument #%d must be a number, not NaN.\n"),
                   fname, name, pos);
    return false;
  }
  return true;
}

bool read_fields(char* fname, int pos, const Present& present, int* st, int n, int k,
                 Options& o) {
  bool given = false;
  // Shared by the three scalar fields. It keeps its earlier value when a field is not given, so
  // each use sits behind given.
  double v = 0.0;
  if (!scalar_field(fname, pos, present, st, "tol", &given, &v)) return false;
  if (given) {
    if (!(v >= 0.0 && v <= 1.0)) {
      host::Scierror(204, _("%s: Field \"%s\" of input argument #%d must be in [%g, %g].\n"),
                     fname, "tol", pos, 0.0, 1.0);
      return false;
    }
    o.tol = v;
  }
  if (!scalar_field(fname, pos, present, st, "maxit", &given, &v)) return false;
  if (given) {
    // The range test refuses infinity and the floor test refuses fractions such as 2.5; both 0 and
    // 2147483647 pass.
    if (!(v >= 0.0 && v <= 2147483647.0) || v != std::floor(v)) {
      host::Scierror(204,
                     _("%s: Field \"%s\" of input argument #%d must be an integer in [%d, %d].\n"),
                     fname, "maxit", pos, 0, 2147483647);
      return false;
    }
    o.maxit = static_cast<std::int64_t>(v);
  }
  if (!scalar_field(fname, pos, present, st, "memory_limit", &given, &v)) return false;
  if (given) {
    // The upper bound lies below 2^64, about 1.845e19, so the cast to a 64-bit size_t stays
    // defined. The cast drops fractions: 1.5 becomes 1 byte.
    if (!(v >= 1.0) || !(v < 1.8e19)) {
      host::Scierror(204,
                     _("%s: Field \"%s\" of input argument #%d must be a positive number of bytes.\n"),
                     fname, "memory_limit", pos);
      return false;
    }
    o.memory_limit = static_cast<std::size_t>(v);
  }
  int* addr = nullptr;
  int rows = 0, cols = 0;
  if (!field_value(present, st, "x0", &addr, &rows, &cols, &given)) return false;
  if (!given) return true;
  if (!host::isDoubleType(host::pvApiCtx, addr) || host::isVarComplex(host::pvApiCtx, addr) ||
      host::isHypermatType(host::pvApiCtx, addr) || rows != n || cols != k) {
    host::Scierror(204,
                   _("%s: Field \"%s\" of input argument #%d must be a real %d-by-%d matrix.\n"),
                   fname, "x0", pos, n, k);
    return false;
  }
  double* data = nullptr;
  host::SciErr err = host::getMatrixOfDouble(host::pvApiCtx, addr, &rows, &cols, &data);
  if (report_failed(err)) return false;
  // Widening n first keeps the product out of int: 100000 x 30000 is 3000000000, beyond INT_MAX.
  if (!vantra_checkFiniteValues(fname, pos, data, static_cast<long long>(n) * k)) return false;
  // Only the pointer is stored, so the host's array must outlive every use of the options.
  o.x0 = data;
  return true;
}

}  // namespace

bool read_lsq_options(char* fname, int pos, int n, int k, Options& options) {
  if (host::com_.rhs < pos) return true;
  int* st = nullptr;
  host::SciErr err = host::getVarAddressFromPosition(host::pvApiCtx, pos, &st);
  if (report_failed(err)) return false;
  int rows = 0, cols = 0;
  err = host::getVarDimension(host::pvApiCtx, st, &rows, &cols);
  if (report_failed(err)) return false;
  // Tested before the structure check because [] is a double matrix, for which the field count
  // would be -1.
  if (host::isDoubleType(host::pvApiCtx, st) && rows == 0 && cols == 0) return true;  // []
  const int count = host::getStructFieldCount(host::pvApiCtx, st);
  if (count < 0) {
    host::Scierror(204, _("%s: Wrong type for input argument #%d: A 1x1 structure expected, %s given.\n"),
                   fname, pos, host::var_kind_description(host::getVarKind(host::pvApiCtx, st)));
    return false;
  }
  // Every field must be one of ours, so that a misspelt name is not ignored.
  Present present;
  // A structure without fields skips this loop and leaves every default in place.
  for (int f = 0; f < count; ++f) {
    const char* name = host::getStructFieldName(host::pvApiCtx, st, f);
    bool known = false;
    for (int q = 0; q < 4; ++q) {
      if (name != nullptr && std::strcmp(name, kFields[q]) == 0) {
        known = true;
        present.field[q] = true;
      }
    }
    if (!known) {
      host::Scierror(204,
                     _("%s: Unknown field \"%s\" in input argument #%d: the fields are tol, maxit, x0 and memory_limit.\n"),
                     fname, name != nullptr ? name : "", pos);
      return false;
    }
  }
  // Absent fields keep their defaults.
  Options o = options;
  // Values go into the copy: if tol is accepted and maxit then refused, the caller still has its
  // old tol.
  if (!read_fields(fname, pos, present, st, n, k, o)) return false;
  options = o;
  return true;
}

}  // namespace vantra
