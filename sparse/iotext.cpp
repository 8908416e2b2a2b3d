// Substrings, case folding and exponent letters for the Harwell-Boeing reader,
// and its message-and-exit path.
#include "sparse/iotext.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/vantra_fatal.h"

namespace vantra {

namespace {

// Messages are formatted into one shared string, printed unless silenced, and then either control
// returns or the process ends. The string functions rest on that path: a failed check goes to
// hb_exit, which does not return, so the code after a check can rely on it. The searching
// functions take a position from my_index, where -1 means absent, and copy_range allocates their
// result.
std::string g_last_message;
bool g_quiet = false;

// The first vsnprintf uses up a copy of the argument list, because a text of 256 characters or
// more needs a second pass over ap.
void format_into(std::string& out, const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) {
    out.clear();
  } else if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    // The extra character takes the terminator vsnprintf writes, and resize drops it: 300
    // characters need 301, then shrink to 300.
    out.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, ap);
    out.resize(static_cast<std::size_t>(n));
  }
}

void emit() {
  if (g_quiet) return;
  std::fwrite(g_last_message.data(), 1, g_last_message.size(), stdout);
  // Flushed here because hb_exit ends the process right after this call.
  std::fflush(stdout);
}

}  // namespace

void hb_exit(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  format_into(g_last_message, fmt, ap);
  va_end(ap);
  emit();
  terminate(1);
}

void hb_message(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  format_into(g_last_message, fmt, ap);
  va_end(ap);
  emit();
}

// The pointer holds only until the next message replaces the string.
const char* hb_last_message() { return g_last_message.c_str(); }

bool hb_set_quiet(bool quiet) {
  bool old = g_quiet;
  g_quiet = quiet;
  return old;
}

}  // namespace vantra

namespace {

char* copy_range(const char* s, std::size_t n) {
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (out == nullptr) throw std::bad_alloc();
  if (n > 0) std::memcpy(out, s, n);
  out[n] = '\0';
  return out;
}

[[noreturn]] void char_not_found(char c) {
  vantra::hb_exit("Character %c not found in input string.\n", c);
}

}  // namespace

char* substr(const char* S, int pos, int len) {
  nullchk(S);
  const std::int64_t length = static_cast<std::int64_t>(std::strlen(S));
  // The sum is taken in 64 bits, since pos 2147483647 with len 1 would overflow an int. A pos
  // equal to the length with len 0 passes and gives an empty string.
  if (pos < 0 || len < 0 || static_cast<std::int64_t>(pos) + len > length) {
    vantra::hb_exit("Error: Substring (%s, %d, %d) will read beyond string boundary.\n", S, pos,
                    len);
  }
  return copy_range(S + pos, static_cast<std::size_t>(len));
}

char* substr_after(const char* S, char c) {
  int pos = my_index(S, c);
  if (pos < 0) char_not_found(c);
  // When c is the last character, this copies zero characters and returns an empty string.
  return copy_range(S + pos + 1, std::strlen(S + pos + 1));
}

char* substr_before(const char* S, char c) {
  int pos = my_index(S, c);
  if (pos < 0 || pos == 1) char_not_found(c);
  return copy_range(S, static_cast<std::size_t>(pos));
}

char* substr_through(const char* S, char c) {
  int pos = my_index(S, c);
  if (pos <= 0) char_not_found(c);
  return copy_range(S, static_cast<std::size_t>(pos) + 1);
}

void upcase(char* S) {
  if (S == nullptr) return;
  for (; *S != '\0'; ++S) {
    if (*S >= 'a' && *S <= 'z') *S = static_cast<char>(*S - 'a' + 'A');
  }
}

int my_index(const char* S, char c) {
  if (S == nullptr) return -1;
  const char* p = std::strchr(S, c);
  // strchr finds the terminator when c is '\0', so that case is turned into "absent" here.
  if (p == nullptr || c == '\0') return -1;
  std::ptrdiff_t pos = p - S;
  return pos > INT32_MAX ? -1 : static_cast<int>(pos);
}

void nullchk(const char* S) {
  if (S == nullptr) vantra::hb_exit("Cannot complete reading file information.\n ");
}

void convertDtoE(char* S) {
  if (S == nullptr) return;
  for (; *S != '\0'; ++S) {
    if (*S == 'D') *S = 'E';
    else if (*S == 'd') *S = 'e';
  }
}
