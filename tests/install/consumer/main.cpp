// A C++ user of the installed libraries: A·x for a 2 x 2 compressed-row matrix.
#include <cstdio>

#include "mv/mv.h"
#include "sparse/vantramat.h"

int main() {
  const double val[] = {1.0, 2.0, 3.0};
  const int ptr[] = {0, 2, 3};
  const int ind[] = {0, 1, 1};
  CompRow_Mat_double A(2, 2, 3, val, ptr, ind, 0);
  MV_Vector_double x(2, 1.0);
  MV_Vector_double y = A * x;
  if (y(0) == 3.0 && y(1) == 3.0) std::puts("ok");
  return (y(0) == 3.0 && y(1) == 3.0) ? 0 : 1;
}
