// Memory budget of a command: the limit (environment or available memory),
// the per-thread scopes and the checked charges against them.
#include "common/memory_budget.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace vantra {

namespace detail {

// Limit and use of one scope; the chain of outer states bounds it further.
struct BudgetState {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
  std::uint64_t peak = 0;
  std::string source;
  std::shared_ptr<BudgetState> outer;
};

}  // namespace detail

namespace {

thread_local MemoryScope* g_current = nullptr;

using detail::BudgetState;

// The innermost state whose room is smaller than `bytes`, or nullptr.
const BudgetState* first_short(const BudgetState* s, std::uint64_t bytes) {
  for (; s != nullptr; s = s->outer.get())
    if (s->used > s->limit || bytes > s->limit - s->used) return s;
  return nullptr;
}

void take(BudgetState* s, std::uint64_t bytes) {
  for (; s != nullptr; s = s->outer.get()) {
    s->used += bytes;
    if (s->used > s->peak) s->peak = s->used;
  }
}

void give(BudgetState* s, std::uint64_t bytes) noexcept {
  for (; s != nullptr; s = s->outer.get()) s->used = bytes > s->used ? 0 : s->used - bytes;
}

[[noreturn]] void refuse(const BudgetState& s, std::uint64_t bytes, const char* what,
                         const char* advice) {
  std::string text = what != nullptr && *what != '\0' ? what : "the computation";
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  text += " needs " + format_bytes(bytes) + " more, but " + format_bytes(s.used) + " of the " +
          format_bytes(s.limit) + " memory budget (" + s.source + ") are in use. ";
  if (advice != nullptr && *advice != '\0') {
    text += advice;
    text += ", or raise VANTRA_MEMORY_LIMIT.";
  } else {
    text += "Raise VANTRA_MEMORY_LIMIT.";
  }
  throw MemoryBudgetExceeded(std::move(text));
}

// Checks and takes `bytes` from the chain starting at s (no-op without one).
void charge(BudgetState* s, std::uint64_t bytes, const char* what, const char* advice) {
  if (s == nullptr || bytes == 0) return;
  if (const BudgetState* short_one = first_short(s, bytes))
    refuse(*short_one, bytes, what, advice);
  take(s, bytes);
}

// A number from a "Key:   1234 kB" line of /proc/meminfo, in bytes.
bool meminfo_field(const char* key, std::uint64_t* bytes) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  std::uint64_t value = 0;
  std::string unit;
  while (in >> name >> value) {
    std::getline(in, unit);
    if (name == key) {
      *bytes = unit.find("kB") != std::string::npos ? bytes_of(value, 1024) : value;
      return true;
    }
  }
  return false;
}

// One number (or "max") from a control-group file.
bool cgroup_value(const char* path, std::uint64_t* value) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text == "max") return false;
  return parse_memory_size(text.c_str(), value);
}

// Room left under the control group's memory limit (version 2, then 1).
bool cgroup_room(std::uint64_t* room) {
  std::uint64_t limit = 0;
  std::uint64_t current = 0;
  if (cgroup_value("/sys/fs/cgroup/memory.max", &limit) &&
      cgroup_value("/sys/fs/cgroup/memory.current", &current)) {
    *room = current < limit ? limit - current : 0;
    return true;
  }
  if (cgroup_value("/sys/fs/cgroup/memory/memory.limit_in_bytes", &limit) &&
      cgroup_value("/sys/fs/cgroup/memory/memory.usage_in_bytes", &current) &&
      limit < (std::uint64_t(1) << 60)) {  // "no limit" reads as a huge number
    *room = current < limit ? limit - current : 0;
    return true;
  }
  return false;
}

}  // namespace

MemoryBudgetExceeded::MemoryBudgetExceeded(std::string explanation)
    : text_(std::make_shared<const std::string>(std::move(explanation))) {}

const char* MemoryBudgetExceeded::what() const noexcept { return "memory budget exceeded"; }

const char* MemoryBudgetExceeded::explanation() const noexcept { return text_->c_str(); }

const char* memory_explanation(const std::bad_alloc& e) noexcept {
  const auto* b = dynamic_cast<const MemoryBudgetExceeded*>(&e);
  return b != nullptr ? b->explanation() : nullptr;
}

bool parse_memory_size(const char* text, std::uint64_t* bytes) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  std::uint64_t value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  std::uint64_t unit = 1;
  switch (*p) {
    case '\0': break;
    case 'K': case 'k': unit = std::uint64_t(1) << 10; ++p; break;
    case 'M': case 'm': unit = std::uint64_t(1) << 20; ++p; break;
    case 'G': case 'g': unit = std::uint64_t(1) << 30; ++p; break;
    default: return false;
  }
  if (*p != '\0' || value == 0 || value > UINT64_MAX / unit) return false;
  *bytes = value * unit;
  return true;
}

std::uint64_t available_memory() {
  // Reading the files costs about 20 us (three opens and the kernel's
  // formatting of meminfo), as much as a whole solve of a small problem, so
  // a reading is reused for kAvailableMemoryMaxAge. The value and its time
  // are separate atomics: a reader that sees one new and one old gets a
  // reading at most one refresh off, which a budget can bear.
  static std::atomic<std::uint64_t> cached{0};
  static std::atomic<std::int64_t> read_at{0};  // steady-clock ns; 0: never read
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const std::int64_t at = read_at.load(std::memory_order_acquire);
  constexpr std::int64_t max_age =
      std::chrono::duration_cast<std::chrono::nanoseconds>(kAvailableMemoryMaxAge).count();
  if (at != 0 && now >= at && now - at < max_age) return cached.load(std::memory_order_relaxed);
  std::uint64_t avail = 0;
  if (meminfo_field("MemAvailable:", &avail)) {
    std::uint64_t room = 0;
    if (cgroup_room(&room) && room < avail) avail = room;
  }
  cached.store(avail, std::memory_order_relaxed);
  read_at.store(now != 0 ? now : 1, std::memory_order_release);
  return avail;
}

bool command_memory_budget(BudgetChoice* out, std::string* error) {
  const char* env = std::getenv("VANTRA_MEMORY_LIMIT");
  if (env != nullptr && *env != '\0') {
    std::uint64_t bytes = 0;
    if (!parse_memory_size(env, &bytes)) {
      if (error != nullptr)
        *error = std::string("VANTRA_MEMORY_LIMIT=\"") + env +
                 "\" is not a memory size: expected a positive whole number of bytes, "
                 "optionally followed by K, M or G (for example 512M or 4G).";
      return false;
    }
    out->bytes = bytes;
    out->source = "VANTRA_MEMORY_LIMIT";
    return true;
  }
  const std::uint64_t avail = available_memory();
  if (avail == 0) {
    out->bytes = kFallbackBudget;
    out->source = "the available memory is unknown";
  } else {
    out->bytes = avail / kDefaultBudgetDenominator * kDefaultBudgetNumerator;
    out->source = "half of the available memory";
  }
  return true;
}

std::string format_bytes(std::uint64_t bytes) {
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  char buf[48];
  if (bytes < 1024) {
    std::snprintf(buf, sizeof buf, "%" PRIu64 " bytes", bytes);
    return buf;
  }
  double v = static_cast<double>(bytes) / 1024.0;
  int u = 0;
  while (v >= 1000.0 && u < 5) {
    v /= 1024.0;
    ++u;
  }
  std::snprintf(buf, sizeof buf, v < 10.0 ? "%.1f %s" : "%.0f %s", v, units[u]);
  return buf;
}

// ---- scopes -------------------------------------------------------------

MemoryScope::MemoryScope(std::uint64_t limit, std::string source)
    : state_(std::make_shared<BudgetState>()), outer_(g_current) {
  state_->limit = limit;
  state_->source = std::move(source);
  if (outer_ != nullptr) state_->outer = outer_->state_;
  g_current = this;
}

MemoryScope::~MemoryScope() {
  // Charges that outlive the scope still give back to the outer scopes.
  g_current = outer_;
}

std::uint64_t MemoryScope::limit() const { return state_->limit; }
std::uint64_t MemoryScope::used() const { return state_->used; }
std::uint64_t MemoryScope::peak() const { return state_->peak; }
MemoryScope* MemoryScope::current() { return g_current; }

// ---- charges ------------------------------------------------------------

MemoryCharge::MemoryCharge(std::uint64_t bytes, const char* what, const char* advice) {
  resize(bytes, what, advice);
}

MemoryCharge::MemoryCharge(const MemoryCharge& other) {
  resize(other.bytes_, "a copy", nullptr);
}

MemoryCharge& MemoryCharge::operator=(const MemoryCharge& other) {
  if (this != &other) {
    MemoryCharge copy(other);
    *this = std::move(copy);
  }
  return *this;
}

MemoryCharge::MemoryCharge(MemoryCharge&& other) noexcept
    : state_(std::move(other.state_)), bytes_(other.bytes_) {
  other.bytes_ = 0;
}

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    bytes_ = other.bytes_;
    other.bytes_ = 0;
  }
  return *this;
}

void MemoryCharge::resize(std::uint64_t bytes, const char* what, const char* advice) {
  if (bytes <= bytes_) {
    if (state_) give(state_.get(), bytes_ - bytes);
    bytes_ = bytes;
    return;
  }
  grow(bytes - bytes_, what, advice);
}

void MemoryCharge::grow(std::uint64_t extra, const char* what, const char* advice) {
  if (extra == 0) return;
  if (!state_ && bytes_ == 0 && g_current != nullptr) state_ = g_current->state_;
  charge(state_.get(), extra, what, advice);
  bytes_ = extra > UINT64_MAX - bytes_ ? UINT64_MAX : bytes_ + extra;
}

void MemoryCharge::release() noexcept {
  if (state_) give(state_.get(), bytes_);
  state_.reset();
  bytes_ = 0;
}

}  // namespace vantra
