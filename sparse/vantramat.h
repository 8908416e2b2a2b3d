// vantramat: sparse matrices in compressed-column, compressed-row and
// coordinate storage, their conversions and products with dense vectors.
#ifndef VANTRA_SPARSE_VANTRAMAT_H
#define VANTRA_SPARSE_VANTRAMAT_H

#include "mv/mv.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/coord_double.h"

#endif
