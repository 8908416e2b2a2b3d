// The solve report handed to the host as the commands' fourth result.
#include "gateway/solve_info.h"

#include <cstring>
#include <vector>

#include "host/host_api.h"

namespace vantra {

// Builds the report structure from the solve results. Each result becomes one element, laid out as
// a run of fields in a flat list that a single host call turns into the structure array. The
// fields hold pointers into the results, the counts buffer and the command name, so these must
// stay in place until that call returns. The method word is the command name after its prefix, or
// "auto" when the result names a chosen method.
const char* method_of(const char* fname) {
  static const char prefix[] = "vantra_";
  // sizeof counts the closing zero, so this is 8 - 1 = 7 characters to skip.
  const std::size_t len = sizeof(prefix) - 1;
  return std::strncmp(fname, prefix, len) == 0 ? fname + len : fname;
}

int create_solve_info(char* fname, int pos, const std::vector<Result>& results) {
  // Counts as doubles, kept alive while the fields point at them.
  std::vector<double> counts(9 * results.size());
  std::vector<host::StructField> fields;
  int count = 0;
  for (std::size_t e = 0; e < results.size(); ++e) {
    const Report& info = results[e].report;
    // Each result owns nine slots, so result 2 starts at 18. The buffer has its full size
    // beforehand because growth would move slots already pointed at.
    double* c = &counts[9 * e];
    c[0] = static_cast<double>(info.iterations);
    c[1] = static_cast<double>(info.preconditioner_nnz);
    c[2] = static_cast<double>(info.fill_bound);
    c[3] = info.fill_bound_applied ? 1.0 : 0.0;
    const int rows = static_cast<int>(info.history.size());
    const std::size_t before = fields.size();
    fields.insert(fields.end(),
                  {{"method", info.chosen.empty() ? method_of(fname) : "auto", 0, 0, nullptr},
                   {"status", info.status_word.c_str(), 0, 0, nullptr},
                   {"message", info.message.c_str(), 0, 0, nullptr},
                   {"iterations", nullptr, 1, 1, &c[0]},
                   {"relres", nullptr, 1, 1, &info.relres},
                   {"nrel", nullptr, 1, 1, &info.nrel},
                   {"history", nullptr, rows, rows > 0 ? 1 : 0, info.history.data()},
                   {"setup_seconds", nullptr, 1, 1, &info.setup_seconds},
                   {"solve_seconds", nullptr, 1, 1, &info.solve_seconds}});
    // A negative count leaves its field out of the structure.
    if (info.preconditioner_nnz >= 0)
      fields.push_back({"preconditioner_nnz", nullptr, 1, 1, &c[1]});
    if (info.fill_bound >= 0) {
      fields.push_back({"fill_bound", nullptr, 1, 1, &c[2]});
      fields.push_back({"fill_bound_applied", nullptr, 1, 1, &c[3]});
    }
    if (!info.chosen.empty()) {
      // The automatic command: what it chose.
      c[4] = static_cast<double>(info.nin);
      c[5] = static_cast<double>(info.restart);
      c[6] = static_cast<double>(info.maxit);
      c[7] = static_cast<double>(info.colours);
      fields.insert(fields.end(), {{"chosen", info.chosen.c_str(), 0, 0, nullptr},
                                   {"omega", nullptr, 1, 1, &info.omega},
                                   {"nin", nullptr, 1, 1, &c[4]},
                                   {"restart", nullptr, 1, 1, &c[5]},
                                   {"maxit", nullptr, 1, 1, &c[6]},
                                   {"colours", nullptr, 1, 1, &c[7]}});
    }
    // Field f of element e is read at e * count + f, so all results must carry the same optional
    // fields. With 12 fields each, element 1 starts at entry 12.
    count = static_cast<int>(fields.size() - before);
  }
  host::SciErr err = host::createStruct(host::pvApiCtx, pos, static_cast<int>(results.size()),
                                        fields.data(), count);
  if (err.iErr != 0) {
    host::printError(&err, 0);
    return 0;
  }
  return 1;
}

}  // namespace vantra
