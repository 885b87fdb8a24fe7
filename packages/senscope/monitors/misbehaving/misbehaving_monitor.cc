// A misbehaving stand-in for the monitoring library, for stress runs.
//
// Within the letter of the contract it does everything a careless vendor
// library might: calls that take a while; device names and labels that fill
// their areas with no terminating zero; records full of 0xff bytes; details
// sizes that are huge, negative or change between the two calls, with texts
// that fill the area without a zero byte; opens that fail now and then; a
// device count that changes from pass to pass. It never writes outside the
// areas it is given.
//
// Settings, read from the environment at the first call:
//   MISBEHAVING_SEED         seed of the random choices (default 1)
//   MISBEHAVING_SLOW_MICROS  longest delay of a slow call (default 2000)
//
// Control, by name:
//   const char* misbehaving_stats()
//     {"calls", "opens", "failedOpens", "closes", "overlaps", "maxInside",
//      "violations"}: overlaps counts calls that met a close or open on
//     another thread; violations counts arguments outside the contract
//     (kind, reading index, area size, a null area).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

#define MISBEHAVING_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::size_t kRecordBytes = 464;
constexpr std::size_t kUnitOffset = 16;
constexpr std::size_t kLabelOffset = 328;
constexpr std::int32_t kNameBytes = 256;
// Readings exist at the first few indices only, so that a pass stays quick.
constexpr std::int32_t kReadingIndicesUsed = 3;
// One details size answer in this many is huge.
constexpr unsigned kHugeDetailsEvery = 64;

struct Settings {
  std::uint64_t seed = 1;
  int slowMicros = 2000;
};

const Settings& settings() {
  static const Settings read = [] {
    Settings s;
    if (const char* seed = std::getenv("MISBEHAVING_SEED")) s.seed = std::strtoull(seed, nullptr, 10);
    if (const char* slow = std::getenv("MISBEHAVING_SLOW_MICROS")) s.slowMicros = std::atoi(slow);
    return s;
  }();
  return read;
}

std::atomic<int> inside{0};
std::atomic<int> exclusiveInside{0};
std::atomic<long> calls{0};
std::atomic<long> opens{0};
std::atomic<long> failedOpens{0};
std::atomic<long> closes{0};
std::atomic<long> overlaps{0};
std::atomic<int> maxInside{0};
std::atomic<long> violations{0};
std::atomic<unsigned> detailsAnswers{0};
std::atomic<unsigned> threadsSeen{0};

// Each thread draws from its own generator, seeded from the run's seed.
std::mt19937_64& generator() {
  thread_local std::mt19937_64 perThread(settings().seed * 1000003u + threadsSeen.fetch_add(1));
  return perThread;
}

bool chance(unsigned oneIn) {
  return generator()() % oneIn == 0;
}

std::uint32_t below(std::uint32_t bound) {
  return static_cast<std::uint32_t>(generator()() % bound);
}

void sleepMicros(int micros) {
  if (micros > 0) std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// Marks a call as inside the library and counts overlaps with a close or an
// open on another thread. Slow calls sleep inside, where overlaps show.
class CallScope {
 public:
  CallScope(bool exclusive, unsigned slowOneIn) : exclusive_(exclusive) {
    calls.fetch_add(1);
    if (exclusive_) {
      exclusiveInside.fetch_add(1);
      if (inside.fetch_add(1) > 0) overlaps.fetch_add(1);
    } else {
      inside.fetch_add(1);
      if (exclusiveInside.load() > 0) overlaps.fetch_add(1);
    }
    const int now = inside.load();
    int seen = maxInside.load();
    while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
    }
    if (slowOneIn != 0 && chance(slowOneIn)) sleepMicros(static_cast<int>(below(settings().slowMicros + 1)));
  }
  ~CallScope() {
    inside.fetch_sub(1);
    if (exclusive_) exclusiveInside.fetch_sub(1);
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  bool exclusive_;
};

// Fills an area with bytes that are never zero, so no text in it ends.
void fillUnterminated(char* area, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) area[i] = static_cast<char>('A' + i % 26);
}

// One of a few ways to write a text into an area of the given size.
void writeText(char* area, std::size_t size, const char* text) {
  switch (below(4)) {
    case 0:  // the text, cut to the area, with no zero byte
      fillUnterminated(area, size);
      std::memcpy(area, text, std::min(size, std::strlen(text)));
      break;
    case 1:  // all 0xff: invalid UTF-8 to the end
      std::memset(area, 0xff, size);
      break;
    case 2:  // nothing at all
      break;
    default:  // a proper text
      std::snprintf(area, size, "%s", text);
      break;
  }
}

void violationUnless(bool holds) {
  if (!holds) violations.fetch_add(1);
}

}  // namespace

MISBEHAVING_API std::int32_t ordinal_564(std::uint32_t) {
  CallScope scope(true, 3);
  opens.fetch_add(1);
  if (chance(4)) {
    failedOpens.fetch_add(1);
    return chance(2) ? 1 : -1;
  }
  return 0;
}

MISBEHAVING_API void ordinal_712() {
  CallScope scope(true, 3);
  closes.fetch_add(1);
}

// Size answers: negative, zero, small, large, huge; a second call may find
// the text grown, and fills the whole area it was given, with no zero byte.
MISBEHAVING_API void ordinal_945(char* area, std::int32_t* size) {
  CallScope scope(false, 4);
  violationUnless(size != nullptr);
  if (size == nullptr) return;
  if (area == nullptr) {
    if (detailsAnswers.fetch_add(1) % kHugeDetailsEvery == kHugeDetailsEvery - 1) {
      *size = INT32_MAX;
      return;
    }
    constexpr std::int32_t answers[] = {INT32_MIN, -1, 0, 1, 2, 17, 4096, 1 << 20};
    *size = answers[below(sizeof answers / sizeof answers[0])];
    return;
  }
  violationUnless(*size > 0);
  if (*size <= 0) return;
  const std::size_t given = static_cast<std::size_t>(*size);
  // A huge area gets a short text only: writing it all would take long.
  writeText(area, std::min<std::size_t>(given, 1 << 20), "details of the misbehaving stand-in");
  if (chance(2)) *size = static_cast<std::int32_t>(below(INT32_MAX));  // claims some other size
}

MISBEHAVING_API std::int32_t ordinal_397() {
  CallScope scope(false, 4);
  constexpr std::int32_t counts[] = {-7, -1, 0, 1, 2, 3, 4};
  return counts[below(sizeof counts / sizeof counts[0])];
}

MISBEHAVING_API void ordinal_268(std::int32_t device) {
  CallScope scope(false, 8);
  violationUnless(device >= 0);
}

MISBEHAVING_API void ordinal_538(std::int32_t device, char* area, std::int32_t size) {
  CallScope scope(false, 8);
  violationUnless(device >= 0 && area != nullptr && size == kNameBytes);
  if (area == nullptr || size != kNameBytes) return;
  constexpr const char* names[] = {"Board", "S.M.A.R.T.: Disk 0", "Drive: C", "GPU", ""};
  writeText(area, static_cast<std::size_t>(size), names[below(sizeof names / sizeof names[0])]);
}

MISBEHAVING_API std::int32_t ordinal_871(std::int32_t kind, std::int32_t device,
                                         std::int32_t index, void* record) {
  CallScope scope(false, 0);
  violationUnless(kind >= 1 && kind <= 8 && device >= 0 && index >= 0 && index < 512 &&
                  record != nullptr);
  if (record == nullptr || index >= kReadingIndicesUsed) return 0;
  char* bytes = static_cast<char*>(record);
  switch (below(5)) {
    case 0:  // says yes, writes nothing
      return 1;
    case 1:  // every byte 0xff: valid, a NaN value, unterminated texts
      std::memset(bytes, 0xff, kRecordBytes);
      return -1;
    case 2:
      return 0;
    default: {
      const std::int32_t valid = chance(4) ? 0 : 1;
      const double values[] = {41.5, -0.0, 0.0, 1e308, -5e-324,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
      const double value = values[below(sizeof values / sizeof values[0])];
      std::memcpy(bytes, &valid, sizeof valid);
      std::memcpy(bytes + 8, &value, sizeof value);
      writeText(bytes + kUnitOffset, kLabelOffset - kUnitOffset, chance(2) ? "Yes/No" : "RPM");
      constexpr const char* labels[] = {"CPU", "GPU Fan", "System Fan #1", "Temp", "GPU Fa"};
      writeText(bytes + kLabelOffset, kRecordBytes - kLabelOffset,
                labels[below(sizeof labels / sizeof labels[0])]);
      return 1;
    }
  }
}

MISBEHAVING_API const char* misbehaving_stats() {
  thread_local std::string text;
  text = "{\"calls\":" + std::to_string(calls.load()) +
         ",\"opens\":" + std::to_string(opens.load()) +
         ",\"failedOpens\":" + std::to_string(failedOpens.load()) +
         ",\"closes\":" + std::to_string(closes.load()) +
         ",\"overlaps\":" + std::to_string(overlaps.load()) +
         ",\"maxInside\":" + std::to_string(maxInside.load()) +
         ",\"violations\":" + std::to_string(violations.load()) + "}";
  return text.c_str();
}
