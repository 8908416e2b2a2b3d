// Resource discipline shared by the commands: the host's matrix is restored
// and the row pointers released on every way out of a command, and running
// out of memory anywhere ends the command with code 112.
#ifndef VANTRA_GATEWAY_COMMAND_SCOPE_H
#define VANTRA_GATEWAY_COMMAND_SCOPE_H

#include <cstdlib>
#include <new>
#include <string>

#include "common/index_shift.h"
#include "common/memory_budget.h"
#include "host/host_api.h"

namespace vantra {

// Owns the state that vantra_getmatrix hands to a command: on destruction it
// adds 1 back to the host's column indices (unless already restored) and frees
// the row pointers.
class HostMatrixScope {
 public:
  HostMatrixScope() = default;
  HostMatrixScope(const HostMatrixScope&) = delete;
  HostMatrixScope& operator=(const HostMatrixScope&) = delete;
  ~HostMatrixScope() {
    restore();
    std::free(row_ptr_);
  }

  // Takes over after a successful vantra_getmatrix.
  void adopt(int* col_indices, int nnz, int* row_ptr) {
    col_indices_ = col_indices;
    nnz_ = nnz;
    row_ptr_ = row_ptr;
  }
  // Makes the host's column positions 1-based again (once).
  void restore() {
    if (col_indices_ != nullptr) {
      shift_indices(col_indices_, nnz_, 1);
      col_indices_ = nullptr;
    }
  }
  // For a command that restores the positions itself: forget them.
  void mark_restored() { col_indices_ = nullptr; }

 private:
  int* col_indices_ = nullptr;
  int nnz_ = 0;
  int* row_ptr_ = nullptr;
};

// Frees a malloc'd array when it goes out of scope.
template <class T>
class MallocArray {
 public:
  MallocArray() = default;
  MallocArray(const MallocArray&) = delete;
  MallocArray& operator=(const MallocArray&) = delete;
  ~MallocArray() { std::free(p_); }
  T** out() { return &p_; }
  T* get() const { return p_; }
  T& operator[](long long i) const { return p_[i]; }

 private:
  T* p_ = nullptr;
};

// Runs a command body within the command's memory budget (VANTRA_MEMORY_LIMIT,
// or a share of the memory available when it starts); an exhausted
// allocation or budget anywhere inside it becomes the code-112 error (the
// body's scopes have already released everything). When the budget refused
// the step, a second line says what needed the memory and what to change.
template <class Body>
int run_command(char* fname, Body&& body) {
  try {
    BudgetChoice budget;
    std::string why;
    if (!command_memory_budget(&budget, &why)) {
      host::Scierror(999, "%s: %s\n", fname, why.c_str());
      return 0;
    }
    MemoryScope memory(budget);
    return body();
  } catch (const std::bad_alloc& e) {
    const char* why = memory_explanation(e);
    if (why != nullptr)
      host::Scierror(112, "%s: No more memory.\n%s\n", fname, why);
    else
      host::Scierror(112, "%s: No more memory.\n", fname);
    return 0;
  }
}

}  // namespace vantra

#endif
