// printf-style formatting into a string, shared by the host implementations.
#ifndef VANTRA_HOST_MESSAGE_FORMAT_H
#define VANTRA_HOST_MESSAGE_FORMAT_H

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/vantra_i18n.h"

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

// printf-style formatting of the arguments that follow `fmt`.
inline std::string format_string(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
inline std::string format_string(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = vformat(fmt, ap);
  va_end(ap);
  return out;
}

// The host's count-check texts, translated through the toolbox's catalogue;
// `what` is "input" or "output", and min == max gives the single-count form.
inline std::string count_message(const char* fname, const char* what, int lo, int hi) {
  const bool inputs = std::strcmp(what, "output") != 0;
  char buf[512];
  if (lo == hi)
    std::snprintf(buf, sizeof buf,
                  inputs ? _("%s: Wrong number of input argument(s): %d expected.\n")
                         : _("%s: Wrong number of output argument(s): %d expected.\n"),
                  fname, lo);
  else
    std::snprintf(buf, sizeof buf,
                  inputs ? _("%s: Wrong number of input argument(s): %d to %d expected.\n")
                         : _("%s: Wrong number of output argument(s): %d to %d expected.\n"),
                  fname, lo, hi);
  return buf;
}

}  // namespace host

#endif
