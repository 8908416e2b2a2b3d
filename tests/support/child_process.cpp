// fork/exec with redirected standard streams.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantra_test {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ChildOutcome run_child(const std::vector<std::string>& argv_in, const ChildInput& input) {
  ChildOutcome o;
  const char* base = std::getenv("TMPDIR");
  std::string templ =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vantra-child-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a null.
  std::vector<char> dir(templ.begin(), templ.end());
  dir.push_back('\0');
  if (mkdtemp(dir.data()) == nullptr) return o;
  const std::string out_path = std::string(dir.data()) + "/stdout";
  const std::string err_path = std::string(dir.data()) + "/stderr";

  std::vector<std::string> argv_s = argv_in;
  // The pointers refer into argv_s, which must therefore stay alive and unchanged until execv; the
  // list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& s : argv_s) argv.push_back(&s[0]);
  argv.push_back(nullptr);

  int fds[2] = {-1, -1};
  if (input.pipe && pipe(fds) != 0) return o;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fo = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fe = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fi = input.pipe ? fds[0] : open("/dev/null", O_RDONLY);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise be run and flushed a second time.
    if (fo < 0 || fe < 0 || fi < 0) _exit(127);
    // While the child held a write end itself, it would never see end of input on the pipe.
    if (input.pipe) close(fds[1]);
    dup2(fi, 0);
    dup2(fo, 1);
    dup2(fe, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (input.pipe) {
    close(fds[0]);
    // A child that stops reading early must not end the test with SIGPIPE.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (pid > 0 && done < input.text.size()) {
      const ssize_t n = write(fds[1], input.text.data() + done, input.text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    std::signal(SIGPIPE, previous);
  }
  int st = 0;
  struct rusage usage;
  if (pid > 0 && wait4(pid, &st, 0, &usage) == pid) {
    // A child killed by a signal keeps the status -1, while a failed execv shows as 127.
    if (WIFEXITED(st)) o.status = WEXITSTATUS(st);
    o.max_rss_kb = usage.ru_maxrss;
  }
  o.out = read_file(out_path);
  o.err = read_file(err_path);
  // rmdir removes only an empty folder, so both files have to go first.
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  rmdir(dir.data());
  return o;
}

}  // namespace vantra_test
