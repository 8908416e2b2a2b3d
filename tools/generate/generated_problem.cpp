// Row-wise generators of the problems of generated_problem.h.
#include "tools/generate/generated_problem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace vantra_generate {
namespace {

// The splitmix64 finaliser: a well-mixed 64-bit hash of x.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A number of entry t of row i under `seed`, uniform in [0, 1) (53 bits).
double uniform(std::uint64_t seed, long long i, long long t) {
  const std::uint64_t h =
      mix(mix(mix(seed) ^ static_cast<std::uint64_t>(i)) ^ static_cast<std::uint64_t>(t));
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

double signed_uniform(std::uint64_t seed, long long i, long long t) {
  return 2.0 * uniform(seed, i, t) - 1.0;
}

constexpr std::uint64_t kValueSeed = 2002, kColumnSeed = 2003, kRhsSeed = 2004;

bool parse_count(const std::string& s, long long* v) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *v = std::atoll(s.c_str());
  return *v > 0;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// Rows of a gradient, ordered by grid point (lexicographic: x fastest), and
// for each point its pairs along x, y, z that stay in the grid. A block of
// rows then holds the pairs of a slab of points, the columns a process owns
// in the same split, so distributed products and sweeps exchange only the
// slab's faces.
//
// Pairs along axis d among the points q < p: the complete runs of N^(d+1)
// points hold (N - 1) N^d each, the last partial run at most that many.
long long pairs_before(long long N, int d, long long p) {
  long long stride = 1;
  for (int t = 0; t < d; ++t) stride *= N;
  const long long run = stride * N, per_run = (N - 1) * stride;
  return (p / run) * per_run + std::min(p % run, per_run);
}

long long rows_before(long long N, int dims, long long p) {
  long long r = 0;
  for (int d = 0; d < dims; ++d) r += pairs_before(N, d, p);
  return r;
}

void gradient_row(const Generator& s, long long r, std::vector<std::pair<int, double>>* row) {
  const long long N = s.side;
  const int dims = s.kind == Kind::Grad3d ? 3 : 2;
  // The point p of row r: the last one with rows_before(p) <= r.
  long long lo = 0, hi = s.n - 1;
  while (lo < hi) {
    const long long mid = lo + (hi - lo + 1) / 2;
    if (rows_before(N, dims, mid) <= r)
      lo = mid;
    else
      hi = mid - 1;
  }
  const long long p = lo;
  // Its pairs in axis order; row r is pair number r - rows_before(p).
  long long k = r - rows_before(N, dims, p), stride = 1, rest = p;
  for (int d = 0; d < dims; ++d, stride *= N, rest /= N) {
    if (rest % N == N - 1) continue;  // no neighbour along d
    if (k-- == 0) {
      row->emplace_back(static_cast<int>(p), -1.0);
      row->emplace_back(static_cast<int>(p + stride), 1.0);
      return;
    }
  }
}

void random_row(const Generator& s, long long i, std::vector<std::pair<int, double>>* row) {
  const bool ill = s.kind == Kind::Illcond;
  const long long copies = ill ? s.n / 100 : 0;
  const long long free_cols = s.n - copies;
  if (i < free_cols) row->emplace_back(static_cast<int>(i), 1.0 + signed_uniform(kValueSeed, i, 0));
  for (int t = 1; t <= s.per_row; ++t) {
    const long long c = static_cast<long long>(uniform(kColumnSeed, i, t) * free_cols);
    row->emplace_back(static_cast<int>(std::min(c, free_cols - 1)), signed_uniform(kValueSeed, i, t));
  }
  const std::size_t own = row->size();
  for (std::size_t t = 0; t < own; ++t)
    if ((*row)[t].first < copies)
      row->emplace_back(static_cast<int>(free_cols + (*row)[t].first), (*row)[t].second);
  if (ill)
    for (auto& e : *row) e.second *= std::pow(10.0, -s.decades * e.first / static_cast<double>(s.n));
}

}  // namespace

bool parse_kind(const std::string& text, Generator* gen, std::string* error) {
  const std::vector<std::string> p = split(text);
  Generator s;
  s.text = text;
  const std::string& kind = p[0];
  auto bad = [&](const std::string& why) {
    *error = "--generate " + text + ": " + why;
    return false;
  };
  long long a = 0, b = 0, c = 0;
  if (kind == "grad3d" || kind == "grad2d") {
    if (p.size() != 2 || !parse_count(p[1], &a) || a < 2)
      return bad("expected " + kind + ":N with a grid side N >= 2");
    s.kind = kind == "grad3d" ? Kind::Grad3d : Kind::Grad2d;
    s.side = a;
    const double N = static_cast<double>(a);
    const double m = kind == "grad3d" ? 3.0 * N * N * (N - 1.0) : 2.0 * N * (N - 1.0);
    if (2.0 * m > static_cast<double>(INT_MAX)) return bad("the grid is too large for 32-bit indices");
    s.m = static_cast<long long>(m);
    s.n = kind == "grad3d" ? a * a * a : a * a;
  } else if (kind == "random" || kind == "illcond") {
    const bool ill = kind == "illcond";
    if (p.size() < 3 || p.size() > (ill ? 5u : 4u) || !parse_count(p[1], &a) ||
        !parse_count(p[2], &b) || (p.size() > 3 && !parse_count(p[3], &c)))
      return bad(ill ? "expected illcond:M:N[:P[:D]] with positive M, N, P"
                     : "expected random:M:N[:P] with positive M, N, P");
    s.kind = ill ? Kind::Illcond : Kind::Random;
    s.m = a;
    s.n = b;
    s.per_row = p.size() > 3 ? static_cast<int>(std::min<long long>(c, 1000)) : (ill ? 4 : 3);
    s.decades = 6.0;
    if (ill && p.size() > 4) {
      char* end = nullptr;
      s.decades = std::strtod(p[4].c_str(), &end);
      if (end != p[4].c_str() + p[4].size() || !(s.decades >= 0.0) || s.decades > 300.0)
        return bad("the decades D must be a number in [0, 300]");
    }
    const double entries = static_cast<double>(a) * (2.0 * s.per_row + 2.0);
    if (a > INT_MAX || b > INT_MAX || entries > static_cast<double>(INT_MAX))
      return bad("the matrix is too large for 32-bit indices");
  } else {
    return bad("unknown kind (grad3d, grad2d, random, illcond)");
  }
  *gen = s;
  return true;
}

void generate_rows(const Generator& s, long long r0, long long r1, RowBlock* out) {
  out->ptr.assign(1, 0);
  out->col.clear();
  out->val.clear();
  out->b.clear();
  std::vector<std::pair<int, double>> row;
  for (long long i = r0; i < r1; ++i) {
    row.clear();
    if (s.kind == Kind::Grad3d || s.kind == Kind::Grad2d)
      gradient_row(s, i, &row);
    else
      random_row(s, i, &row);
    // Columns ascending; a column drawn twice holds the sum of its values.
    std::stable_sort(row.begin(), row.end(),
              [](const std::pair<int, double>& x, const std::pair<int, double>& y) {
                return x.first < y.first;
              });
    for (std::size_t t = 0; t < row.size(); ++t) {
      if (t > 0 && row[t].first == row[t - 1].first) {
        out->val.back() += row[t].second;
        continue;
      }
      out->col.push_back(row[t].first);
      out->val.push_back(row[t].second);
    }
    out->ptr.push_back(static_cast<long long>(out->col.size()));
    out->b.push_back(signed_uniform(kRhsSeed, i, 0));
  }
}

std::string describe(const Generator& s) {
  return "generated " + s.text + ", " + std::to_string(s.m) + " x " + std::to_string(s.n);
}

}  // namespace vantra_generate
