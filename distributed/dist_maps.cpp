#include "distributed/dist_maps.h"

#include <cstddef>

#include "lsq/maps.h"

namespace vantra {
namespace dist {

Segment ColumnScaledMap::operator()(const Segment& u) const {
  Segment z = A_.trans_mult(u);
  for (int j = 0; j < z.size(); ++j) {
    const double s = s_[static_cast<std::size_t>(j)];
    z[j] = (z[j] * s) * s;
  }
  return z;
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
  if (!alone_) r0_.resize(r_.size());
}

Segment BlockNrsorMap::operator()(const Segment& u) const {
  Segment z(A_.local_columns(), 0.0);
  Segment r;  // the residual u - A z in the row layout (several processes only)
  if (!alone_) r = u;
  A_.gather(u, r_.data());
  for (int sweep = 0; sweep < nin_; ++sweep) {
    if (!alone_ && sweep > 0) A_.gather(r, r_.data());
    if (!alone_) r0_ = r_;
    lsq::nrsor_sweep(A_.block_columns(), s_, omega_, colouring_, threads_, r_.data(), z.data());
    // The residual of the next sweep holds the changes of every process; the
    // last sweep's is not needed.
    if (!alone_ && sweep + 1 < nin_) {
      for (std::size_t k = 0; k < r_.size(); ++k) r_[k] -= r0_[k];
      A_.scatter_add(r_.data(), r);
    }
  }
  return z;
}

}  // namespace dist
}  // namespace vantra
