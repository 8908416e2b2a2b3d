// The tool's file arguments: "-" for standard input, and checks of input and
// output paths made before any reading or solving, each failure with its own
// message.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_PATHS_H
#define VANTRA_TOOLS_VANTRA_SOLVE_PATHS_H

#include <string>

namespace vantra_solve {

// The argument that stands for standard input, and the name its messages use.
constexpr const char* kStdinArg = "-";
constexpr const char* kStdinName = "<stdin>";

// True when standard input is a pipe or a socket (data is being sent to the
// tool), false for a terminal, /dev/null or a file.
bool stdin_is_pipe();

// A regular file (or a pipe or device) that can be opened for reading; a
// directory, a missing file and a file without read permission each get their
// own "<path>: ..." message in `error`.
bool check_input_path(const std::string& path, std::string& error);

// True for a regular file, which may be read more than once (a pipe may not).
bool is_regular_file(const std::string& path);

// A path where a file can be written: not a directory, in an existing folder
// that we may write in, and writable itself when it already exists. Nothing
// is created.
bool check_output_path(const std::string& path, std::string& error);

}  // namespace vantra_solve

#endif
