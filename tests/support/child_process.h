// Runs a program as a child process and collects its exit status and what it
// wrote on standard output and standard error (through files, so nothing
// blocks). Standard input is /dev/null, or a pipe fed with the given text.
#ifndef VANTRA_TESTS_SUPPORT_CHILD_PROCESS_H
#define VANTRA_TESTS_SUPPORT_CHILD_PROCESS_H

#include <string>
#include <vector>

namespace vantra_test {

struct ChildOutcome {
  int status = -1;       // exit status; -1 when the child did not exit normally
  long max_rss_kb = -1;  // peak resident memory of the child
  std::string out;
  std::string err;
};

struct ChildInput {
  bool pipe = false;  // false: /dev/null
  std::string text;   // written to the pipe, which is then closed
};

// argv[0] is the program's path. The captured streams go through two files
// in a private temporary folder that is removed afterwards.
ChildOutcome run_child(const std::vector<std::string>& argv, const ChildInput& input = {});

// The text of a file, empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace vantra_test

#endif
