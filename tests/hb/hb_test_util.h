// Helpers of the Harwell-Boeing tests: a scratch directory for generated
// files, line access, fixed-width text and death tests on messages that the
// readers print on standard output.
#ifndef VANTRA_TESTS_HB_HB_TEST_UTIL_H
#define VANTRA_TESTS_HB_HB_TEST_UTIL_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hb_test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantra-hb-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) std::abort();
    path_ = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Writes content (bytes as they stand) to a file of the directory.
  std::string write(const std::string& name, const std::string& content) const {
    std::string p = file(name);
    std::ofstream out(p, std::ios::binary);
    out << content;
    return p;
  }

 private:
  std::string path_;
};

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of a file without their line breaks.
inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_all(path));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// s left-justified in a field of n characters.
inline std::string left(const std::string& s, std::size_t n) {
  return s.size() >= n ? s : s + std::string(n - s.size(), ' ');
}
// s right-justified in a field of n characters.
inline std::string right(const std::string& s, std::size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// The five counts of a header's second line, 14 characters each.
inline std::string counts_line(int a, int b, int c, int d, int e) {
  std::string s;
  for (int v : {a, b, c, d, e}) s += right(std::to_string(v), 14);
  return s;
}

// Lines joined, each ending with a line break.
inline std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A regular expression matching the text literally.
inline std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// Runs the statement in a child whose standard output goes to its standard
// error (where death tests look), expecting exit status 1 and the message.
#define EXPECT_HB_EXIT(statement, message)                                      \
  EXPECT_EXIT(                                                                  \
      {                                                                         \
        ::dup2(2, 1);                                                           \
        statement;                                                              \
      },                                                                        \
      ::testing::ExitedWithCode(1), ::hb_test::literal(message))

}  // namespace hb_test

#endif
