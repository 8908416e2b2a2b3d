#include "tests/support/generators.h"

#include <algorithm>
#include <cstddef>
#include <random>

namespace vantra_test {

std::vector<double> random_vector(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& a : v) a = val(gen);
  return v;
}

Triplets random_full_rank_by_rows(int m, int n, int per_row, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int> col(0, n - 1);
  const std::size_t ld = static_cast<std::size_t>(m);
  std::vector<double> d(ld * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < per_row; ++k) d[static_cast<std::size_t>(col(gen)) * ld + i] = val(gen);
    if (i < n) d[static_cast<std::size_t>(i) * ld + i] = 4.0 + val(gen);
  }
  for (int j = m; j < n; ++j) d[static_cast<std::size_t>(j) * ld + (j % m)] += 4.0 + val(gen);
  return from_dense_by_rows(m, n, d);
}

Triplets random_exact_per_column(int m, int n, int per_col, unsigned seed, bool integers) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick_row(0, m - 1);
  std::uniform_real_distribution<double> pick_val(-1.0, 1.0);
  std::uniform_int_distribution<int> pick_int(-2, 2);
  Triplets t;
  t.m = m;
  t.n = n;
  const int k = std::min(per_col, m);
  for (int j = 0; j < n; ++j) {
    std::vector<int> rows;
    while (static_cast<int>(rows.size()) < k) {
      const int r = pick_row(gen);
      if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
    }
    for (int r : rows) {
      double x = integers ? pick_int(gen) : pick_val(gen);
      if (x == 0.0) x = 1.0;
      t.add(r, j, x);
    }
  }
  return t;
}

Triplets random_merged_per_column(int m, int n, int per_col, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> row(0, m - 1);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  Triplets t;
  t.m = m;
  t.n = n;
  for (int j = 0; j < n; ++j) {
    std::vector<int> rows;
    for (int k = 0; k < per_col; ++k) rows.push_back(row(gen));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int i : rows) t.add(i, j, val(gen));
  }
  return t;
}

}  // namespace vantra_test
