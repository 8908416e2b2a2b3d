// Generated least-squares problems, built row by row so that any block of
// rows can be made on its own (every process of a distributed solve builds
// just its rows, and the whole matrix is never held in one place):
//
//   grad3d:N            forward-difference gradient of an N x N x N grid:
//                       3 N^2 (N - 1) x N^3, entries -1 and +1 (the constants
//                       span its null space); rows by grid point, each
//                       point's pairs along x, y, z in turn
//   grad2d:N            the same on an N x N grid: 2 N (N - 1) x N^2
//   random:M:N[:P]      M x N, row i holds P entries (default 3) at random
//                       columns, values uniform in [-1, 1], and row i < N
//                       also 1 + u at column i, so no column is empty
//   illcond:M:N[:P[:D]] like random (P = 4 by default), column j scaled by
//                       10^(-D j / N) (D = 6 by default); the last N / 100
//                       columns repeat the first N / 100 (before the
//                       scaling, so each is a multiple of its original),
//                       and the rank is N - N / 100
//
// b is a fixed random vector with entries uniform in [-1, 1]. The random
// values come from a hash of (seed, row, entry), not from a sequential
// generator, so a row is the same whichever block it is made in.
#ifndef VANTRA_TOOLS_GENERATE_GENERATED_PROBLEM_H
#define VANTRA_TOOLS_GENERATE_GENERATED_PROBLEM_H

#include <string>
#include <vector>

namespace vantra_generate {

enum class Kind { Grad3d, Grad2d, Random, Illcond };

struct Generator {
  Kind kind = Kind::Grad3d;
  long long m = 0;     // rows
  long long n = 0;     // columns
  long long side = 0;  // grid side (gradients)
  int per_row = 0;     // random entries per row (random, illcond)
  double decades = 0.0;
  std::string text;  // the KIND argument as given
};

// Parses KIND[:ARGS] as above. Sizes must be positive and m, n and the
// stored entries must fit the 32-bit indices of the solvers; otherwise
// false with a one-line reason in *error.
bool parse_kind(const std::string& text, Generator* gen, std::string* error);

// Rows r0 .. r1 - 1 of A (compressed rows: ptr has r1 - r0 + 1 offsets from
// 0, columns ascending within a row, no repeated column) and of b.
struct RowBlock {
  std::vector<long long> ptr;
  std::vector<int> col;
  std::vector<double> val;
  std::vector<double> b;
};
void generate_rows(const Generator& gen, long long r0, long long r1, RowBlock* out);

// "generated grad3d:60, 637200 x 216000": the title tools show.
std::string describe(const Generator& gen);

}  // namespace vantra_generate

#endif
