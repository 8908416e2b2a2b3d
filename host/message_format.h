// printf-style formatting into a string, shared by the host implementations.
#ifndef VANTRA_HOST_MESSAGE_FORMAT_H
#define VANTRA_HOST_MESSAGE_FORMAT_H

#include <cstdarg>
#include <cstdio>
#include <string>

namespace host {

inline std::string vformat(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int len = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (len < 0) return std::string();
  std::string out(static_cast<std::size_t>(len) + 1, '\0');
  std::vsnprintf(&out[0], out.size(), fmt, ap);
  out.resize(static_cast<std::size_t>(len));
  return out;
}

// The host's count-check texts; min == max gives the single-count form.
inline std::string count_message(const char* fname, const char* what, int lo, int hi) {
  char buf[512];
  if (lo == hi)
    std::snprintf(buf, sizeof buf, "%s: Wrong number of %s argument(s): %d expected.\n", fname,
                  what, lo);
  else
    std::snprintf(buf, sizeof buf, "%s: Wrong number of %s argument(s): %d to %d expected.\n",
                  fname, what, lo, hi);
  return buf;
}

}  // namespace host

#endif
