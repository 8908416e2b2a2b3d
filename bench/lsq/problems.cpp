// Generators and loading of the benchmark problems.
#include "bench/lsq/problems.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "tests/support/matrix_files.h"

namespace lsq_bench {
namespace {

// Builds sparse least-squares problems as compressed rows and measures how well a given x solves
// them. The random generators and the file reader collect entries per row in any order and let
// store_rows sort, merge and pack them, while the gradient operator writes its rows directly in
// final order. Right-hand sides draw on random_values with a fixed seed per kind of problem.
// true_measures recomputes the residuals from the stored rows, independent of what a solver
// reports.
std::vector<double> random_values(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& e : v) e = u(g);
  return v;
}

// Rows given as (column, value) lists: sorted, duplicates summed, stored.
void store_rows(std::vector<std::vector<std::pair<int, double>>>& rows, Problem* p) {
  // Only ptr is reset; entries are appended to col and val, so both must be empty on entry.
  p->ptr.assign(1, 0);
  p->ptr.reserve(rows.size() + 1);
  for (auto& r : rows) {
    std::sort(r.begin(), r.end(),
              [](const std::pair<int, double>& a, const std::pair<int, double>& c) {
                return a.first < c.first;
              });
    for (std::size_t k = 0; k < r.size(); ++k) {
      // Equal columns are neighbours after the sort, so a repeat adds to the entry just stored:
      // (3, 1.0), (1, 2.0), (3, 0.5) becomes columns 1, 3 with values 2.0, 1.5.
      if (k > 0 && r[k].first == r[k - 1].first) {
        p->val.back() += r[k].second;
        continue;
      }
      p->col.push_back(r[k].first);
      p->val.push_back(r[k].second);
    }
    p->ptr.push_back(static_cast<std::int64_t>(p->col.size()));
    // Swapping with an empty vector frees the row's memory at once, which limits the peak while
    // the packed copy grows.
    std::vector<std::pair<int, double>>().swap(r);
  }
}

}  // namespace

Problem gradient_operator(const std::string& name, int n1, int n2, int n3) {
  Problem p;
  p.name = name;
  p.n = n1 * n2 * n3;
  // i runs fastest: with n1 = 3 and n2 = 2, point (2, 1, 0) is column 5. A step along any axis
  // raises the number, so lo < hi and rows need no sort.
  auto id = [=](int i, int j, int k) { return i + n1 * (j + n2 * k); };
  p.ptr.assign(1, 0);
  auto add_row = [&](int lo, int hi) {
    p.col.push_back(lo);
    p.val.push_back(-1.0);
    p.col.push_back(hi);
    p.val.push_back(1.0);
    p.ptr.push_back(static_cast<std::int64_t>(p.col.size()));
  };
  for (int axis = 0; axis < 3; ++axis) {
    const int len = axis == 0 ? n1 : axis == 1 ? n2 : n3;
    if (len < 2) continue;
    for (int k = 0; k < n3; ++k)
      for (int j = 0; j < n2; ++j)
        for (int i = 0; i < n1; ++i) {
          const int along = axis == 0 ? i : axis == 1 ? j : k;
          // The last point along an axis has no forward neighbour: a 3 x 2 x 1 grid gets 4 + 3 + 0
          // rows.
          if (along + 1 >= len) continue;
          const int next = axis == 0 ? id(i + 1, j, k) : axis == 1 ? id(i, j + 1, k) : id(i, j, k + 1);
          add_row(id(i, j, k), next);
        }
  }
  p.m = static_cast<int>(p.ptr.size()) - 1;
  p.b = random_values(static_cast<std::size_t>(p.m), 1001);
  return p;
}

Problem random_tall(const std::string& name, int m, int n, int per_row) {
  Problem p;
  p.name = name;
  p.m = m;
  p.n = n;
  std::mt19937 g(2002);
  std::uniform_int_distribution<int> column(0, n - 1);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    auto& r = rows[static_cast<std::size_t>(i)];
    // This value lies in [0, 2), unlike the other draws. A random draw may hit the same column;
    // store_rows then sums them.
    if (i < n) r.emplace_back(i, 1.0 + u(g));
    for (int t = 0; t < per_row; ++t) r.emplace_back(column(g), u(g));
  }
  store_rows(rows, &p);
  p.b = random_values(static_cast<std::size_t>(m), 1002);
  return p;
}

Problem ill_conditioned_deficient(const std::string& name, int m, int n, int per_row,
                                  double decades) {
  Problem p;
  p.name = name;
  p.m = m;
  p.n = n;
  // n = 1000 gives 10 copies, so columns 990 to 999 repeat 0 to 9; below n = 100 there are none.
  const int copies = n / 100;
  const int free_cols = n - copies;
  std::mt19937 g(3003);
  std::uniform_int_distribution<int> column(0, free_cols - 1);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> scale(static_cast<std::size_t>(n));
  // With decades = 6 and n = 1000, column 0 keeps scale 1 and column 500 gets 1e-3.
  for (int j = 0; j < n; ++j) scale[static_cast<std::size_t>(j)] = std::pow(10.0, -decades * j / n);
  std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    auto& r = rows[static_cast<std::size_t>(i)];
    if (i < free_cols) r.emplace_back(i, 1.0 + u(g));
    for (int t = 0; t < per_row; ++t) r.emplace_back(column(g), u(g));
    // columns free_cols + c repeat column c (before scaling)
    const std::size_t own = r.size();
    for (std::size_t t = 0; t < own; ++t)
      if (r[t].first < copies) r.emplace_back(free_cols + r[t].first, r[t].second);
  }
  // scaling after the copies: a copy is a multiple of its original
  for (auto& r : rows)
    for (auto& e : r) e.second *= scale[static_cast<std::size_t>(e.first)];
  store_rows(rows, &p);
  p.b = random_values(static_cast<std::size_t>(m), 1003);
  return p;
}

bool corpus_matrix(const std::string& path, Problem* p) {
  vantra_test::Triplets t;
  const bool mm = path.size() > 4 && path.compare(path.size() - 4, 4, ".mtx") == 0;
  // Each failure returns before p is changed.
  if (!vantra_test::file_exists(path)) return false;
  if (mm ? !vantra_test::read_mm_coordinate(path, &t, vantra_test::Symmetric::Expand)
         : !vantra_test::read_hb(path, &t))
    return false;
  // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
  p->name = path.substr(path.find_last_of('/') + 1);
  p->m = t.m;
  p->n = t.n;
  std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(t.m));
  for (std::size_t k = 0; k < t.nnz(); ++k)
    rows[static_cast<std::size_t>(t.row[k])].emplace_back(t.col[k], t.val[k]);
  store_rows(rows, p);
  const std::vector<double> noise = random_values(static_cast<std::size_t>(t.m), 1004);
  p->b.assign(static_cast<std::size_t>(t.m), 0.0);
  for (int i = 0; i < t.m; ++i) {
    double s = 0.0;
    // The row sum is the row times a vector of ones, so x = (1, ..., 1) leaves a residual of about
    // 0.01 * noise.
    for (std::int64_t q = p->ptr[i]; q < p->ptr[i + 1]; ++q) s += p->val[q];
    p->b[static_cast<std::size_t>(i)] = s + 0.01 * noise[static_cast<std::size_t>(i)];
  }
  return true;
}

Measures true_measures(const Problem& p, const std::vector<double>& x) {
  std::vector<double> r(p.b), atr(static_cast<std::size_t>(p.n), 0.0),
      atb(static_cast<std::size_t>(p.n), 0.0);
  for (int i = 0; i < p.m; ++i) {
    double s = 0.0;
    for (std::int64_t q = p.ptr[i]; q < p.ptr[i + 1]; ++q) s += p.val[q] * x[p.col[q]];
    r[i] -= s;
  }
  for (int i = 0; i < p.m; ++i)
    for (std::int64_t q = p.ptr[i]; q < p.ptr[i + 1]; ++q) {
      atr[p.col[q]] += p.val[q] * r[i];
      atb[p.col[q]] += p.val[q] * p.b[i];
    }
  auto nrm = [](const std::vector<double>& v) {
    double s = 0.0;
    for (double e : v) s += e * e;
    return std::sqrt(s);
  };
  Measures out;
  // A zero norm is replaced by 1 as divisor, so b = 0 yields absolute norms instead of a division
  // by zero.
  const double nb = nrm(p.b), natb = nrm(atb);
  out.relres = nrm(r) / (nb > 0.0 ? nb : 1.0);
  out.nrel = nrm(atr) / (natb > 0.0 ? natb : 1.0);
  return out;
}

}  // namespace lsq_bench
