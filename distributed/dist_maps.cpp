#include "distributed/dist_maps.h"

#include <algorithm>
#include <cstddef>

#include "lsq/maps.h"

namespace vantra {
namespace dist {

Segment ColumnScaledMap::from_normal(Segment g) const {
  for (int j = 0; j < g.size(); ++j) {
    const double s = s_[static_cast<std::size_t>(j)];
    g[j] = (g[j] * s) * s;
  }
  return g;
}

Segment RowScaledMap::operator()(const Segment& u) const {
  Segment w(u.size(), 0.0);
  for (int i = 0; i < u.size(); ++i) {
    const double s = s_[static_cast<std::size_t>(i)];
    w[i] = (u[i] * s) * s;
  }
  return A_.trans_mult(w);
}

BlockNrsorMap::BlockNrsorMap(const DistOperator& A, const std::vector<double>& inv_norms,
                             const lsq::ColumnColouring* colouring, double omega, int nin,
                             int threads)
    : A_(A), s_(inv_norms), colouring_(colouring), omega_(omega), nin_(nin), threads_(threads) {
  int size = 1;
  MPI_Comm_size(solve_comm(), &size);
  alone_ = size == 1;
  r_.resize(static_cast<std::size_t>(A.touched_rows()));
  if (!alone_) r0_.resize(static_cast<std::size_t>(A.ghost_rows()));
}

Segment BlockNrsorMap::operator()(const Segment& u) const {
  // r_ = u - A z at the touched rows: this process's own rows, kept here
  // between sweeps, then its ghost rows, read from their owners.
  Segment z(A_.local_columns(), 0.0);
  const int own = A_.local_rows(), ghosts = A_.ghost_rows();
  double* r = r_.data();
  for (int i = 0; i < own; ++i) r[i] = u[i];
  if (!alone_) A_.gather_ghosts(r, r + own);
  for (int sweep = 0; sweep < nin_; ++sweep) {
    if (!alone_) std::copy(r + own, r + own + ghosts, r0_.begin());
    lsq::nrsor_sweep(A_.block_columns(), s_, omega_, colouring_, threads_, r, z.data());
    // The next sweep's residual holds the changes of every process: this
    // one's ghost changes go to their owners, whose rows then come back.
    // The last sweep's residual is not needed.
    if (!alone_ && sweep + 1 < nin_) {
      for (int k = 0; k < ghosts; ++k) r[own + k] -= r0_[static_cast<std::size_t>(k)];
      A_.add_ghosts(r + own, r);
      A_.gather_ghosts(r, r + own);
    }
  }
  return z;
}

}  // namespace dist
}  // namespace vantra
