// Fill control and scale normalisation shared by the RIF and Greville
// constructions.
//
// Fill bound p (maxfill): a column of Z keeps at most p stored entries, its
// unit diagonal included, and is formed from at most p - 1 earlier columns;
// where more qualify, those of largest magnitude are kept (ties go to the
// lower index). A Greville column of V keeps at most p times the largest
// entry count of a column of C. p = 1 gives the diagonal-only factor; p >= n
// never bites. The default (maxfill <= 0):
//   p = n                                   for n <= kUnboundedColumns,
//   p = max(kFillFloor, kFillPerEntry * ceil(nnz(C) / n),
//           kUnboundedColumns^3 / n^2)      beyond,
// so the bound takes effect only on problems whose factor could hold more
// than about 10^8 entries, and falls towards a small multiple of C's entries
// per column as n grows.
//
// Scale: each construction works on 2^e C, where 2^e brings the largest column
// norm of C into [1, 2). Scaling by a power of two is exact, so the factors of
// s C, s = 2^k, are those of C scaled exactly (Z unchanged), and every fixed
// threshold of the constructions acts relative to the scale of C.
#ifndef VANTRA_PRECOND_FILL_BOUND_H
#define VANTRA_PRECOND_FILL_BOUND_H

#include <cstdint>

namespace vantra {

constexpr int kUnboundedColumns = 5000;
constexpr int kFillFloor = 16;
constexpr int kFillPerEntry = 2;

// The bound a construction uses for C (m x n, nnz entries) given maxfill.
int effective_maxfill(int maxfill, int n, std::int64_t nnz);

// The exponent e with 2^e * max_norm in [1, 2); 0 when max_norm is 0 or not finite.
int normalising_exponent(double max_norm);

}  // namespace vantra

#endif
