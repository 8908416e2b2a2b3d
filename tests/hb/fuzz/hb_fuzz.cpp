// Fuzz target: any byte string, taken as a Harwell-Boeing file, must either
// read into arrays that meet the compressed-column invariants or end with a
// message (turned into an exception here). Crashes, leaks, hangs and
// invariant violations are findings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/vantra_fatal.h"
#include "sparse/iohb.h"
#include "sparse/iohb_mat.h"

namespace {

// Empty until mkstemp has created the file, which is what remove_input tests; after that, every
// input overwrites this same file.
std::string g_path;

void remove_input() {
  if (!g_path.empty()) ::unlink(g_path.c_str());
}

// Aborts instead of throwing, so guarded cannot catch a failed check and take it for a rejected
// input.
void check(bool ok) {
  if (!ok) std::abort();
}

// colptr holds N + 1 offsets counted from zero: with N = 2 and nz = 3, {0, 2, 3} passes. Order and
// duplicates of rows within a column are not tested.
void check_arrays(int M, int N, int nz, const int* colptr, const int* rowind) {
  check(M >= 0 && N >= 0 && nz >= 0);
  check(colptr[0] == 0 && colptr[N] == nz);
  for (int j = 0; j < N; ++j) check(colptr[j] <= colptr[j + 1]);
  for (int k = 0; k < nz; ++k) check(rowind[k] >= 0 && rowind[k] < M);
}

template <class F>
void guarded(F f) {
  try {
    f();
  } catch (const vantra::FatalExit& e) {
    // Any other status aborts, and any other exception type passes through uncaught.
    check(e.status == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantra::set_terminate_hook(vantra::throw_on_terminate);
  vantra::hb_set_quiet(true);
  std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = dir + "/vantra-hb-fuzz-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkstemp needs a writable, terminated buffer because it replaces the X characters in place.
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) std::abort();
  ::close(fd);
  g_path = buf.data();
  std::atexit(remove_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) std::abort();
  // An empty input skips the write and leaves a zero-length file, since "wb" has already truncated
  // it.
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const char* path = g_path.c_str();

  int M = -1, N = -1, nz = -1, nrhs = -1;
  bool header_ok = false;
  guarded([&] {
    readHB_info(path, &M, &N, &nz, &nrhs);
    header_ok = true;
  });
  if (!header_ok) return 0;
  check(M >= 0 && N >= 0 && nz >= 0 && nrhs >= 0);

  guarded([&] {
    int m, n, z, *p = nullptr, *r = nullptr;
    double* v = nullptr;
    readHB_newmat_double(path, &m, &n, &z, &p, &r, &v);
    check(m == M && n == N && z == nz);
    check_arrays(m, n, z, p, r);
    // The arrays belong to the caller on success. A throw from the reader skips these frees, so it
    // must release its own partial allocations.
    std::free(p);
    std::free(r);
    std::free(v);
  });
  guarded([&] {
    int m, n, z, *p = nullptr, *r = nullptr;
    float* v = nullptr;
    readHB_newmat_float(path, &m, &n, &z, &p, &r, &v);
    check_arrays(m, n, z, p, r);
    std::free(p);
    std::free(r);
    std::free(v);
  });
  guarded([&] {
    Coord_Mat_double A;
    readHB_mat(path, &A);
    check(A.dim(0) == M && A.dim(1) == N && A.NumNonzeros() == nz);
  });
  guarded([&] {
    MV_Vector_double b;
    // Asks for the last right-hand side, index 2 when nrhs is 3, and still tries index 0 when
    // there are none.
    readHB_rhs(path, &b, nrhs > 0 ? nrhs - 1 : 0);
    check(b.size() == M);
  });
  // The array form writes into the caller's M values.
  if (M <= (1 << 20)) {
    guarded([&] {
      std::vector<double> b(static_cast<std::size_t>(M) + 1, 0.0);
      readHB_rhs_double(path, b.data(), 0);
    });
  }
  return 0;
}
