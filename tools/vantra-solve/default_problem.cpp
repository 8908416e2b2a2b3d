// Deterministic generator of the embedded least-squares problem, and the
// perturbed right-hand side b = A 1 + delta.
#include "tools/vantra-solve/default_problem.h"

#include <cstdint>

namespace vantra_solve {
namespace {

// splitmix64: a fixed, portable stream of 64-bit values.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state steps by an odd constant modulo 2^64; the unsigned wraparound is part of the
    // algorithm.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1) with 53 random bits (exact in double).
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in 0 .. bound-1 (bound small: the bias is below 2^-40).
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

 private:
  std::uint64_t state_;
};

// The text in default_problem_description repeats these three values as literals, so a change here
// has to be made there too.
constexpr std::uint64_t kSeed = 20240611;
constexpr int kRandomPerColumn = 4;
constexpr double kColumnRatio = 0.992;

}  // namespace

// One generator feeds all columns, so the order of draws (row, any redraws, then value) fixes the
// matrix: an extra or moved draw changes every later entry.
Problem default_problem() {
  Problem p;
  p.m = kDefaultRows;
  p.n = kDefaultCols;
  p.title = default_problem_description();
  const int rows_per_col = kDefaultRows / kDefaultCols;
  SplitMix64 rng(kSeed);
  double scale = 1.0;
  for (int j = 0; j < kDefaultCols; ++j) {
    int used[1 + kRandomPerColumn];
    // With 3000 / 600 = 5 rows per column, column 2 gets row 10 and the last column, 599, row
    // 2995.
    used[0] = rows_per_col * j;
    p.row.push_back(used[0]);
    p.col.push_back(j);
    p.val.push_back(scale);
    for (int k = 1; k <= kRandomPerColumn; ++k) {
      int r = 0;
      bool fresh = false;
      // Redraws until the row differs from the k rows already used in this column, so no position
      // is stored twice.
      while (!fresh) {
        r = rng.below(kDefaultRows);
        fresh = true;
        for (int q = 0; q < k; ++q) fresh = fresh && used[q] != r;
      }
      used[k] = r;
      const double v = 2.0 * rng.unit() - 1.0;
      p.row.push_back(r);
      p.col.push_back(j);
      p.val.push_back(v * scale);
    }
    // Holds 0.992^j at the top of pass j, down to about 0.008 for the last column.
    scale *= kColumnRatio;
  }
  return p;
}

double rhs_perturbation(int i) {
  // The product is formed in 64 bits because 7919 * i leaves the int range for i above about
  // 271,000. For i = 1, 7919 mod 13 = 2, so the result is 0.001 * (2 - 6) = -0.004.
  const long long k = (7919LL * i) % 13;
  return 0.001 * static_cast<double>(k - 6);
}

std::vector<double> perturbed_rhs(const SparseRows& a) {
  std::vector<double> ones(static_cast<std::size_t>(a.n), 1.0);
  std::vector<double> b = multiply(a, ones);
  for (int i = 0; i < a.m; ++i) b[i] += rhs_perturbation(i);
  return b;
}

const char* default_problem_description() {
  return "generated 3000 x 600 sparse least-squares problem: column j holds 1 in row 5j and four "
         "uniform values in [-1, 1) at pseudo-random rows (splitmix64, seed 20240611), scaled by "
         "0.992^j (tall, mildly ill-conditioned, 3000 entries)";
}

}  // namespace vantra_solve
