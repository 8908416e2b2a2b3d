// Dense vector layer: vectors of reals and integers, column-major matrices,
// index ranges.
#ifndef VANTRA_MV_MV_H
#define VANTRA_MV_MV_H

#include "mv/mv_colmat_double.h"
#include "mv/mv_vecindex.h"
#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"

#endif
