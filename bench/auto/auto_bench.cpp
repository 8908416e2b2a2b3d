// vantra_lsq against vantra_gmresba and vantra_nrsorgmresba at their default
// arguments (tol 1e-6) on generated problems: wall time of the command call,
// iterations, and nrel = ||A^T (b - A x)|| / ||A^T b|| recomputed from x, with
// what the automatic command chose. One JSON object per line.
//
// usage: auto_bench [--quick]   (--quick: smaller problems)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/triplets.h"

namespace {

using vantra_test::Triplets;

// Times three solver commands on three generated least-squares problems and prints one JSON line
// per pair. main builds each problem's matrix first, since the right-hand side needs it, then
// passes the problem to run once per command. run loads A and b into the simulated host, times the
// call alone, and has nrel_of recompute the accuracy from the returned x, so the methods are
// compared by one measure rather than by their own reports.
struct Problem {
  std::string name;
  Triplets a;
  std::vector<double> b;
};

double nrel_of(const Triplets& a, const std::vector<double>& b, const std::vector<double>& x) {
  std::vector<double> r = vantra_test::multiply(a, x);
  // r held A x until here; it is overwritten in place with b - A x.
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = b[i] - r[i];
  const double d = vantra_test::norm2(vantra_test::trans_multiply(a, b));
  return vantra_test::norm2(vantra_test::trans_multiply(a, r)) / (d == 0.0 ? 1.0 : d);
}

void run(const Problem& p, int row, const char* method) {
  // Clears the simulated host before each call, so that the inputs are set afresh for every
  // method.
  host::sim::reset();
  host::sim::set_inputs({vantra_test::host_sparse(p.a), vantra_test::host_column(p.b)});
  const auto t0 = std::chrono::steady_clock::now();
  const host::sim::CallResult r = host::sim::call(row, 4);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The code below indexes outputs up to 3, so a call that returned fewer than four is reported as
  // an error too.
  if (r.failed || r.outputs.size() < 4) {
    std::printf("{\"problem\": \"%s\", \"method\": \"%s\", \"error\": \"%s\"}\n", p.name.c_str(),
                method, r.error_message.c_str());
    return;
  }
  const host::sim::Variable& info = r.outputs[3];
  std::string chosen;
  // Only present when the command reports a choice; otherwise the JSON field stays empty.
  // Parameters that exist are appended with six decimals, so an omega of 1.2 adds "
  // omega=1.200000", and one without values shows as 0.
  if (const host::sim::Variable* f = info.field("chosen")) {
    chosen = f->text;
    for (const char* k : {"omega", "nin", "restart", "colours", "setup_seconds"})
      if (const host::sim::Variable* v = info.field(k))
        chosen += std::string(" ") + k + "=" + std::to_string(v->values.empty() ? 0.0 : v->values[0]);
  }
  std::printf(
      "{\"problem\": \"%s\", \"m\": %d, \"n\": %d, \"nnz\": %zu, \"method\": \"%s\", "
      "\"seconds\": %.3f, \"iterations\": %g, \"nrel\": %.3e, \"status\": \"%s\", "
      "\"chosen\": \"%s\"}\n",
      p.name.c_str(), p.a.m, p.a.n, p.a.nnz(), method, s, r.outputs[1].values[0],
      nrel_of(p.a, p.b, r.outputs[0].values), info.field("status")->text.c_str(), chosen.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The flag is recognised only as the first argument.
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  std::vector<Problem> problems;
  {
    Problem p{"gradient3d", lsq_test::gradient_3d(quick ? 20 : 40), {}};
    p.b = vantra_test::random_vector(p.a.m, 11);
    problems.push_back(std::move(p));
  }
  {
    // Full size gives a 100000 x 10000 matrix, quick 20000 x 2000.
    const int m = quick ? 20000 : 100000;
    Problem p{"random", vantra_test::random_merged_per_column(m, m / 10, 12, 5), {}};
    p.b = lsq_test::right_hand_side(p.a, 0.1, 6);
    problems.push_back(std::move(p));
  }
  {
    const int m = quick ? 8000 : 40000;
    Problem p{"illconditioned", lsq_test::paired_columns(m, m / 4, 8, 1e-3, 9), {}};
    p.b = lsq_test::right_hand_side(p.a, 0.1, 10);
    problems.push_back(std::move(p));
  }
  for (const Problem& p : problems) {
    // The number is the command's row in the host's table, and must match the label printed beside
    // it.
    run(p, 8, "auto");
    run(p, 1, "gmresba");
    run(p, 7, "nrsorgmresba");
  }
  return 0;
}
