// Path checks with stat and access, so that nothing is created or truncated
// before the work that produces the output has run.
#include "tools/vantra-solve/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantra_solve {

bool stdin_is_pipe() {
  struct stat st;
  if (fstat(0, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool check_input_path(const std::string& path, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = path + ": cannot open file for reading: " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + ": is a directory, not a matrix file";
    return false;
  }
  // A pipe (such as /dev/fd/N from a process substitution) is not opened
  // here: its data can be read only once, by the reader.
  if (!S_ISREG(st.st_mode)) {
    if (access(path.c_str(), R_OK) != 0) {
      error = path + ": cannot open file for reading: " + std::strerror(errno);
      return false;
    }
    return true;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = path + ": cannot open file for reading: " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool check_output_path(const std::string& path, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = path + ": is a directory, cannot write the solution there";
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      error = path + ": cannot write the solution: " + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + ": cannot write the solution: folder " + folder + " does not exist";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = path + ": cannot write the solution: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vantra_solve
