// The vector of the distributed solve: a process's own block of a vector in
// the row or the column layout of A, held as a vector of the vector layer,
// so that the GMRES templates (solvers/gmresba.h, solvers/gmresab.h) and the
// automatic solver's stages run on it unchanged. Element-wise work stays on
// the process's block; every reduction (dot products, norms, the finiteness
// test) is completed over the communicator of the solve, so every process
// takes the same decisions. Overloads found by argument-dependent lookup
// take the reductions' place in the templates:
//   dot, norm, vector_norm, all_finite   one MPI_Allreduce each
//   orthogonalise                        classical Gram-Schmidt, each pass's
//                                        dot products (and the norm) in one
//                                        reduction, a second pass when the
//                                        first cancels most of the vector
#ifndef VANTRA_DISTRIBUTED_SEGMENT_H
#define VANTRA_DISTRIBUTED_SEGMENT_H

#include <mpi.h>

#include <cmath>
#include <utility>
#include <vector>

#include "mv/mv.h"
#include "solvers/gmres_common.h"

namespace vantra {
namespace dist {

// The communicator of the distributed solve: MPI_COMM_WORLD unless a
// CommScope names another one for its lifetime.
MPI_Comm solve_comm();
class CommScope {
 public:
  explicit CommScope(MPI_Comm comm);
  ~CommScope();
  CommScope(const CommScope&) = delete;
  CommScope& operator=(const CommScope&) = delete;

 private:
  MPI_Comm previous_;
};

// Sums (MPI_SUM) or maxima (MPI_MAX) of `count` values over solve_comm(), in place.
void sum_all(double* values, int count);
double sum_all(double value);
double max_all(double value);
long long sum_all(long long value);
long long max_all(long long value);

class Segment : public MV_Vector_double {
 public:
  Segment() = default;
  Segment(int n, double v) : MV_Vector_double(n, v) {}
  Segment(MV_Vector_double&& v) : MV_Vector_double(std::move(v)) {}  // NOLINT: implicit on purpose
  Segment(const MV_Vector_double& v) : MV_Vector_double(v) {}        // NOLINT
  using MV_Vector_double::operator=;
};

// The reductions over all processes.
double dot(const Segment& x, const Segment& y);
double norm(const Segment& x);
// ||x||, rescaled by the largest magnitude of all processes when the sum of
// squares under- or overflows.
double vector_norm(const Segment& x);
bool all_finite(const Segment& x);

// Column i of H for the new vector w against v_0 .. v_i by classical
// Gram-Schmidt, whose dot products (and ||w||) take one reduction for all
// of them: H(l, i) = w . v_l, w = w - sum H(l, i) v_l. When that removes
// more than half of ||w||^2, the remainder may have lost orthogonality to
// rounding, and a second pass ("twice is enough") adds its corrections to H.
// H(i+1, i) = ||w|| at the end, from the last pass's norm less what it
// removed (one more reduction when that cancels most of it). Returns ||w||
// before the orthogonalisation, the scale of the breakdown test.
double gram_schmidt_pass(Segment& w, const std::vector<Segment>& v, int i, double* h);

// The block's parts: out_l = w . v_l (l < count) over this process's entries,
// and w -= sum c_l v_l; four basis vectors per pass over w.
void local_dots(const Segment& w, const Segment* v, int count, double* out);
void subtract_combination(Segment& w, const Segment* v, int count, const double* c);

// x = V y for the templates' update of the iterate: R y = s by back
// substitution, then the combination of v_0 .. v_k in four-vector passes.
template <class Matrix>
void Update(Segment& x, int k, const Matrix& h, const Segment& s, const Segment v[]) {
  std::vector<double> y(s.data(), s.data() + s.size());
  for (int i = k; i >= 0; i--) {
    y[static_cast<std::size_t>(i)] /= h(i, i);
    for (int l = i - 1; l >= 0; l--) y[static_cast<std::size_t>(l)] -= h(l, i) * y[static_cast<std::size_t>(i)];
  }
  x = 0.0;
  for (double& t : y) t = -t;
  subtract_combination(x, v, k + 1, y.data());
}

// True when the solve's communicator holds this process alone.
bool solve_alone();

template <class HMatrix>
double orthogonalise(Segment& w, const std::vector<Segment>& v, HMatrix& H, int i) {
  // Alone, reductions cost nothing: the single-process modified Gram-Schmidt
  // (one pass over w per basis vector, the same sums as the single-process
  // solve), whose dot products are then those of this block.
  if (solve_alone()) return gmres_detail::orthogonalise<Segment, HMatrix>(w, v, H, i);
  const std::size_t k = static_cast<std::size_t>(i) + 1;
  std::vector<double> h(k), g(k, 0.0);
  const double before = gram_schmidt_pass(w, v, i, h.data());
  auto removed = [&](const std::vector<double>& c) {
    double sum = 0.0;
    for (double t : c) sum += t * t;
    return sum;
  };
  double last = before;
  double rest = before * before - removed(h);
  if (!(rest > 0.5 * before * before)) {
    last = gram_schmidt_pass(w, v, i, g.data());
    rest = last * last - removed(g);
  }
  for (int l = 0; l <= i; ++l)
    H(l, i) = h[static_cast<std::size_t>(l)] + g[static_cast<std::size_t>(l)];
  H(i + 1, i) = rest > 0.25 * last * last ? std::sqrt(rest) : norm(w);
  return before;
}

}  // namespace dist
}  // namespace vantra

#endif
