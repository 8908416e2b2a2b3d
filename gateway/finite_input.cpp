// Refusal of values no solve can use: NaN or Inf in A or b, NaN tolerances.
#include <cmath>

#include "common/finite_values.h"
#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

int vantra_checkFiniteValues(char* fname, int pos, const double* values, long long count) {
  if (!vantra::finite_values(values, count)) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must not contain NaN or Inf.\n"),
                   fname, pos);
    return 0;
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
