/*
 * Draws random vectors and sparse matrices that depend on their arguments alone, because each
 * function seeds its own engine. The order of the draws is part of the result: moving one can
 * change the values after it for the same seed. The matrix functions return their entries as
 * triplets; one gathers them in sorted row maps first, the others emit them column by column.
 */
#include "tests/support/generators.h"

#include <algorithm>
#include <cstddef>
#include <map>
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
  // Row i as column -> value: a later value at the same place replaces the
  // earlier one. Each random entry draws its value before its column.
  std::vector<std::map<int, double>> rows(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    auto& r = rows[static_cast<std::size_t>(i)];
    for (int k = 0; k < per_row; ++k) {
      const double v = val(gen);
      r[col(gen)] = v;
    }
    if (i < n) r[i] = 4.0 + val(gen);
  }
  // Runs only for m < n: with m = 3 and n = 5, columns 3 and 4 get their large entry in rows 0 and
  // 1. It is added to a random value already there.
  for (int j = m; j < n; ++j) rows[static_cast<std::size_t>(j % m)][j] += 4.0 + val(gen);
  Triplets t;
  t.m = m;
  t.n = n;
  for (int i = 0; i < m; ++i)
    for (const auto& e : rows[static_cast<std::size_t>(i)])
      if (e.second != 0.0) t.add(i, e.first, e.second);
  return t;
}

Triplets random_exact_per_column(int m, int n, int per_col, unsigned seed, bool integers) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick_row(0, m - 1);
  std::uniform_real_distribution<double> pick_val(-1.0, 1.0);
  std::uniform_int_distribution<int> pick_int(-2, 2);
  Triplets t;
  t.m = m;
  t.n = n;
  // Without the cap the search below for distinct rows would never end when per_col exceeds m.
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
    // unique drops only neighbouring repeats, hence the sort before it.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int i : rows) t.add(i, j, val(gen));
  }
  return t;
}

}  // namespace vantra_test
