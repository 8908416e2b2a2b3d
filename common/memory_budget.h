// Memory budget of a command: how many bytes its working storage may take,
// and checked steps that hold memory against it.
//
// A command opens a MemoryScope when it starts; every construction or solver
// under it takes its storage through reserve() (or a MemoryCharge, which
// releases on destruction). A step that would go past the budget throws
// MemoryBudgetExceeded, a std::bad_alloc that also says what needed the memory
// and what to change, so the command's ordinary out-of-memory path reports it.
//
// The budget of a command (command_memory_budget):
//   VANTRA_MEMORY_LIMIT  when set and not empty: a whole number of bytes with an
//                        optional suffix K, M or G (powers of 1024, upper or lower
//                        case), nothing else; 0 or a malformed value is refused;
//   otherwise            half of the memory the machine has available when the
//                        command starts (MemAvailable of /proc/meminfo, bounded by
//                        the control group's limit when there is one; a reading
//                        of the last quarter of a second is reused).
// A nested scope is bounded by the scopes around it as well as by its own limit.
// Without an open scope, steps are not checked.
//
// Scopes and charges belong to one thread: the current scope is per thread.
#ifndef VANTRA_COMMON_MEMORY_BUDGET_H
#define VANTRA_COMMON_MEMORY_BUDGET_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace vantra {

// The budget was about to be exceeded. what() is a fixed text; explanation()
// is the sentence for the user.
class MemoryBudgetExceeded : public std::bad_alloc {
 public:
  explicit MemoryBudgetExceeded(std::string explanation);
  const char* what() const noexcept override;
  const char* explanation() const noexcept;

 private:
  std::shared_ptr<const std::string> text_;  // shared: copying cannot throw
};

// The explanation a std::bad_alloc carries, or nullptr when it carries none.
const char* memory_explanation(const std::bad_alloc& e) noexcept;

// Strict reading of a size: digits, then optionally one of K, M, G (k, m, g),
// nothing before or after. False (and *bytes unchanged) when malformed, zero
// or beyond 2^64 - 1.
bool parse_memory_size(const char* text, std::uint64_t* bytes);

// Bytes available to this process now: MemAvailable of /proc/meminfo, at most
// what the control group still allows; 0 when unknown. A reading is reused
// for kAvailableMemoryMaxAge, so commands called in a quick loop do not read
// the files every time.
std::uint64_t available_memory();
constexpr std::chrono::milliseconds kAvailableMemoryMaxAge{250};

// Default share of the available memory a command may use: 1/2.
constexpr std::uint64_t kDefaultBudgetNumerator = 1;
constexpr std::uint64_t kDefaultBudgetDenominator = 2;
// Budget used when the available memory cannot be read: 1 GiB.
constexpr std::uint64_t kFallbackBudget = std::uint64_t(1) << 30;

struct BudgetChoice {
  std::uint64_t bytes = 0;
  std::string source;  // how the limit was set, for the explanation
};

// The budget of a command starting now (see the top of this file). False,
// with a sentence in *error, when VANTRA_MEMORY_LIMIT is malformed.
bool command_memory_budget(BudgetChoice* out, std::string* error);

// "1.5 GiB", "640 KiB", "12 bytes" (the next unit from 1000 on).
std::string format_bytes(std::uint64_t bytes);

namespace detail {
struct BudgetState;
}

// The budget of the work done on this thread while the scope is open.
class MemoryScope {
 public:
  MemoryScope(std::uint64_t limit, std::string source);
  explicit MemoryScope(const BudgetChoice& choice) : MemoryScope(choice.bytes, choice.source) {}
  MemoryScope(const MemoryScope&) = delete;
  MemoryScope& operator=(const MemoryScope&) = delete;
  ~MemoryScope();

  std::uint64_t limit() const;
  std::uint64_t used() const;
  std::uint64_t peak() const;  // largest amount held at once

  // The innermost open scope of this thread, or nullptr.
  static MemoryScope* current();

 private:
  friend class MemoryCharge;
  std::shared_ptr<detail::BudgetState> state_;
  MemoryScope* outer_;
};

// Memory held against the current scope's budget (taken when the charge is
// made, given back when it is released or destroyed, even after the scope
// has closed). Copying charges the copy to the current scope again.
class MemoryCharge {
 public:
  MemoryCharge() = default;
  // Holds `bytes`; beyond the budget throws MemoryBudgetExceeded, whose
  // explanation reads "<what> needs <n> more, but <u> of the <l> memory budget
  // (<source>) are in use. <advice>, or raise VANTRA_MEMORY_LIMIT."; `what`
  // names the storage ("the RIF factor Z"), `advice` starts with a capital
  // ("Use a larger droptol") or is null.
  MemoryCharge(std::uint64_t bytes, const char* what, const char* advice);
  MemoryCharge(const MemoryCharge& other);
  MemoryCharge& operator=(const MemoryCharge& other);
  MemoryCharge(MemoryCharge&& other) noexcept;
  MemoryCharge& operator=(MemoryCharge&& other) noexcept;
  ~MemoryCharge() { release(); }

  // Holds `bytes` in all (more or less than now); a step up is checked.
  void resize(std::uint64_t bytes, const char* what, const char* advice);
  // Holds `extra` more; checked.
  void grow(std::uint64_t extra, const char* what, const char* advice);
  void release() noexcept;
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::shared_ptr<detail::BudgetState> state_;
  std::uint64_t bytes_ = 0;
};

// Bytes of `count` objects of `size` bytes, saturating instead of wrapping.
inline std::uint64_t bytes_of(std::uint64_t count, std::uint64_t size) {
  if (size != 0 && count > UINT64_MAX / size) return UINT64_MAX;
  return count * size;
}

}  // namespace vantra

#endif
