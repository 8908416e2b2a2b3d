// String functions of the Harwell-Boeing reader and the one way out of it:
// messages go to standard output as they stand, then the process ends with
// status 1 through vantra::terminate (so a test or fuzzer can intercept it).
#ifndef VANTRA_SPARSE_IOTEXT_H
#define VANTRA_SPARSE_IOTEXT_H

// Results of the substring functions are new strings allocated with malloc;
// the caller frees them with free. An exhausted heap throws std::bad_alloc.

// The n characters of S from position p (0-based). When p + n exceeds the
// length of S (or p or n is negative), prints
// "Error: Substring (%s, %d, %d) will read beyond string boundary.\n" and exits.
char* substr(const char* S, int pos, int len);
// The characters after the first c; "Character %c not found in input string.\n"
// and exit when c does not occur.
char* substr_after(const char* S, char c);
// The characters before the first c; the same message when c does not occur
// or stands at position 1.
char* substr_before(const char* S, char c);
// The characters up to and including the first c; the same message when c
// does not occur or stands at position 0.
char* substr_through(const char* S, char c);
// a-z to A-Z in place.
void upcase(char* S);
// Position of the first c in S, or -1.
int my_index(const char* S, char c);
// A null pointer ends the process with "Cannot complete reading file information.\n ".
void nullchk(const char* S);
// Every D to E and every d to e, in place.
void convertDtoE(char* S);

namespace vantra {

// Prints the formatted message on standard output (unless silenced), keeps it
// as the last message and ends the process with status 1 through terminate().
[[noreturn]] void hb_exit(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Prints the formatted message and keeps it; the process goes on.
void hb_message(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The text of the last message printed (or silenced) by hb_exit/hb_message.
const char* hb_last_message();

// Silences (true) or restores (false) the printing of the messages; returns
// the previous setting. Programs that report errors in their own words use it
// together with a terminate hook.
bool hb_set_quiet(bool quiet);

}  // namespace vantra

#endif
