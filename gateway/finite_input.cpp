// Refusal of values no solve can use: NaN or Inf in A or b, NaN tolerances.
#include <cmath>

#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

int vantra_checkFiniteValues(char* fname, int pos, const double* values, long long count) {
  for (long long k = 0; k < count; ++k) {
    if (!std::isfinite(values[k])) {
      host::Scierror(204, _("%s: Wrong value for input argument #%d: Must not contain NaN or Inf.\n"),
                     fname, pos);
      return 0;
    }
  }
  return 1;
}

int vantra_checkNotNaN(char* fname, int pos, double value) {
  if (std::isnan(value)) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: a number is expected, not NaN.\n"),
                   fname, pos);
    return 0;
  }
  return 1;
}
