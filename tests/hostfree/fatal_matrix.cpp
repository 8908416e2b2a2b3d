// A C++ user of the matrix library alone, without any host: each case hits
// one fatal path, which must report on its channel and end the process with
// status 1. Cases: lookup (element outside a compressed-column matrix),
// product (a vector of the wrong length), hb-missing (a Harwell-Boeing file
// that does not exist), hb-rhs (a right-hand side that a file just written
// without any lacks).
#include <cstdio>
#include <cstring>

#include "mv/mv.h"
#include "sparse/iohb_mat.h"
#include "sparse/vantramat.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* what = argv[1];
  const double val[] = {1.0, 2.0, 3.0};
  const int ptr[] = {0, 2, 3};
  const int ind[] = {0, 1, 1};
  CompCol_Mat_double A(2, 2, 3, val, ind, ptr, 0);
  if (std::strcmp(what, "lookup") == 0) {
    std::printf("%g\n", A(5, 0));
  } else if (std::strcmp(what, "product") == 0) {
    MV_Vector_double x(3, 1.0);
    MV_Vector_double y = A * x;
    std::printf("%d\n", y.size());
  } else if (std::strcmp(what, "hb-missing") == 0 && argc > 2) {
    int M = 0, N = 0, nz = 0, nrhs = 0;
    readHB_info(argv[2], &M, &N, &nz, &nrhs);
  } else if (std::strcmp(what, "hb-rhs") == 0 && argc > 2) {
    writeHB_mat(argv[2], A, 0, nullptr, nullptr, nullptr);
    MV_Vector_double b;
    readHB_rhs(argv[2], &b, 0);
  } else {
    return 2;
  }
  std::puts("returned from the library");
  return 0;
}
