// Dense column to a Matrix Market array file, exact on reading back.
#include "tools/vantra-solve/mm_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantra_solve {

// Writes a vector as an n x 1 array file and derives separate output names when several methods
// write.
bool write_mm_array(const std::string& path, const std::vector<double>& values,
                    const std::string& comment, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    error = path + ": cannot open file for writing (" + std::strerror(errno) + ")";
    return false;
  }
  std::fprintf(f, "%%%%MatrixMarket matrix array real general\n");
  if (!comment.empty()) std::fprintf(f, "%% %s\n", comment.c_str());
  std::fprintf(f, "%zu 1\n", values.size());
  for (double v : values) std::fprintf(f, "%.17g\n", v);
  const bool write_error = std::ferror(f) != 0;
  // ferror is read first because the stream is gone after fclose. fclose flushes the buffer and
  // can fail on its own, as on a full disk.
  if (std::fclose(f) != 0 || write_error) {
    error = path + ": write failed";
    return false;
  }
  return true;
}

std::string per_method_path(const std::string& path, const std::string& method) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot in a directory or at the start of the name is no extension. Without a slash, npos + 1
  // wraps to 0, so ".mtx" becomes ".mtx_auto".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return path + "_" + method;
  return path.substr(0, dot) + "_" + method + path.substr(dot);
}

}  // namespace vantra_solve
