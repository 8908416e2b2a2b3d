// The eight commands through the in-process host, default arguments except
// the tolerance and the iteration limit.
#include <algorithm>
#include <memory>

#include "bench/lsq/solvers.h"
#include "common/vantra_threads.h"
#include "host/sim/host_sim.h"

namespace lsq_bench {
namespace {

// Basis vectors are kept in memory: allow no more iterations than fit in
// about 1.5 GB of them (at least 50, at most min(m, n), the default limit).
long long basis_cap(const Problem& p, long long len) {
  const long long kmin = std::min(p.m, p.n);
  const long long fit = 1500000000LL / (8LL * std::max(1LL, len));
  return std::max(1LL, std::min(kmin, std::max(50LL, fit)));
}
long long ba_cap(const Problem& p) { return basis_cap(p, p.n); }
long long ab_cap(const Problem& p) { return basis_cap(p, p.m); }

host::sim::Variable host_matrix(const Problem& p) {
  host::sim::Variable v;
  v.kind = host::sim::Kind::RealSparse;
  v.rows = p.m;
  v.cols = p.n;
  v.row_counts.resize(static_cast<std::size_t>(p.m));
  for (int i = 0; i < p.m; ++i)
    v.row_counts[static_cast<std::size_t>(i)] = static_cast<int>(p.ptr[i + 1] - p.ptr[i]);
  v.col_pos.resize(p.col.size());
  for (std::size_t k = 0; k < p.col.size(); ++k) v.col_pos[k] = p.col[k] + 1;
  v.values = p.val;
  return v;
}

// x and the iteration count of a command call, or its error.
Outcome outcome_of(const host::sim::CallResult& r) {
  Outcome o;
  if (r.failed || r.outputs.size() < 2) {
    o.failed = true;
    o.error = r.error_message;
    return o;
  }
  o.x = r.outputs[0].values;
  o.iterations = static_cast<long long>(r.outputs[1].values.at(0));
  return o;
}

// A and b placed in the host once, when the solve is prepared: a host hands
// its variables to a command without copying them, so the timed call holds
// the command's own work only. A repeated call places them again.
struct Placed {
  host::sim::Variable A, b;
  bool fresh = false;
  void place() {
    if (!fresh) {
      host::sim::reset();
      host::sim::set_inputs({A, b});
    }
    fresh = false;
  }
};
std::shared_ptr<Placed> placed(const Problem& p) {
  auto s = std::make_shared<Placed>();
  s->A = host_matrix(p);
  s->b = host::sim::dense(p.m, 1, p.b);
  s->place();
  s->fresh = true;
  return s;
}

// Gateway row `row` with `defaults` empty arguments between b and the limit,
// then the limit and the tolerance.
template <int Row, int Defaults>
Solver::Solve prepare_row(const Problem& p) {
  auto in = placed(p);
  return [in](double tol, long long cap) {
    in->place();
    int pos = 3;
    for (int k = 0; k < Defaults; ++k) host::sim::set_input(pos++, host::sim::empty_matrix());
    host::sim::set_input(pos++, host::sim::scalar(static_cast<double>(cap)));
    host::sim::set_input(pos++, host::sim::scalar(tol));
    const host::sim::CallResult r = host::sim::call(Row, 3);
    return outcome_of(r);
  };
}

// vantra_lsq: the limit and the tolerance as fields of its option structure.
Solver::Solve prepare_auto(const Problem& p) {
  auto in = placed(p);
  return [in](double tol, long long cap) {
    in->place();
    host::sim::set_input(3, host::sim::struct_value({{"maxit", host::sim::scalar(static_cast<double>(cap))},
                                                     {"tol", host::sim::scalar(tol)}}));
    const host::sim::CallResult r = host::sim::call(8, 3);
    return outcome_of(r);
  };
}
// It restarts within its own memory budget, so its limit is not bound by a
// basis: ten times its default one.
long long auto_cap(const Problem& p) {
  return std::min<long long>(10LL * std::max<long long>(std::min(p.m, p.n), 100), 2147483647LL);
}

}  // namespace

int library_threads() { return vantra::thread_count(); }

// Gateway rows: 1 gmresba, 2 gmresab, 3/4 rif ba/ab, 5/6 grev ba/ab, 7 nrsor, 8 auto.
std::vector<Solver> command_solvers() {
  return {{"gmresba", false, prepare_row<1, 1>, ba_cap},
          {"gmresab", false, prepare_row<2, 1>, ab_cap},
          {"rifgmresba", false, prepare_row<3, 2>, ba_cap},
          {"rifgmresab", false, prepare_row<4, 2>, ab_cap},
          {"grevgmresba", false, prepare_row<5, 3>, ba_cap},
          {"grevgmresab", false, prepare_row<6, 3>, ab_cap},
          {"nrsorgmresba", false, prepare_row<7, 2>, ba_cap},
          {"auto", false, prepare_auto, auto_cap}};
}

}  // namespace lsq_bench
