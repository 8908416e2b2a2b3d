// Matrix files of the shared corpus (or written by a test) read into
// triplets: Matrix Market coordinate and array files, and Harwell-Boeing
// files through the library's own reader.
#ifndef VANTRA_TESTS_SUPPORT_MATRIX_FILES_H
#define VANTRA_TESTS_SUPPORT_MATRIX_FILES_H

#include <string>
#include <vector>

#include "tests/support/triplets.h"

namespace vantra_test {

// What a coordinate reader does with a "symmetric" file.
enum class Symmetric {
  Refuse,  // only "general" files are read
  Expand,  // each off-diagonal entry is followed by its mirror image
};

// Matrix Market coordinate file, real, integer or pattern values (pattern
// entries read as 1), into t with 0-based entries in file order. False when
// the file is absent, not a real coordinate matrix, of a symmetry that is not
// accepted, truncated, or has an index out of range.
bool read_mm_coordinate(const std::string& path, Triplets* t,
                        Symmetric symmetric = Symmetric::Refuse);

// Matrix Market array file (real general): its rows * cols values in column
// order; rows and cols are returned when asked for. False when the file is
// absent, not an array, or short of values.
bool read_mm_array(const std::string& path, std::vector<double>* values, int* rows = nullptr,
                   int* cols = nullptr);

// Harwell-Boeing file read by readHB_newmat_double, entries column by column
// as stored (values as the reader gives them). False when the file is absent;
// the reader itself ends the process on a malformed file.
bool read_hb(const std::string& path, Triplets* t);

// A matrix file by its name: ".mtx" a Matrix Market coordinate file (general
// only), anything else Harwell-Boeing.
bool read_matrix_file(const std::string& path, Triplets* t);

bool file_exists(const std::string& path);

#ifdef VANTRA_DATA_DIR
// A path in the shared corpus, from its name relative to the corpus root.
inline std::string data_path(const std::string& rel) {
  return std::string(VANTRA_DATA_DIR) + "/" + rel;
}
#endif

}  // namespace vantra_test

#endif
