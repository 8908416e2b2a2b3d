// QSort: sorts elements start .. start + length - 1 of a dense vector into
// ascending order in place, optionally moving a companion vector along so that
// values[p] still belongs to keys[p] afterwards. Not stable. Returns 1.
#ifndef VANTRA_SPARSE_QSORT_H
#define VANTRA_SPARSE_QSORT_H

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"

int QSort(MV_Vector_double& x, int start, int length);
int QSort(MV_Vector_int& keys, MV_Vector_double& values, int start, int length);
int QSort(MV_Vector_int& x, int start, int length);
int QSort(MV_Vector_int& keys, MV_Vector_int& values, int start, int length);

#endif
