// A monitoring library whose calls return at once, for the benchmarks. Every
// device has the same 50 readings, at reading indices 0 to 49, one kind each;
// every other (kind, index) answers "no reading" straight away. Among them are
// a fan whose key gets the "Fan " prefix and yes/no flags, so a status pass
// over it takes each path of the document rules.
//
// Controls for the benchmark, reached through an FFI in the same loaded image:
//   void    bench_set_devices(int32_t count)  devices reported (0 to 64; 8 at first)
//   int64_t bench_settle_ns()  nanoseconds from the last OpenMonitor's return to
//                              the first GetDeviceCount after it; -1 while
//                              there has been none
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "reading_record.h"

#define BENCH_API extern "C" __attribute__((visibility("default")))

namespace {

using senscope::ReadingRecord;

constexpr std::int32_t kMaxDevices = 64;
constexpr std::int32_t kReadingsPerDevice = 50;

struct Reading {
  std::int32_t kind = 0;
  double value = 0.0;
  std::array<char, 8> unit{};
  std::array<char, 24> label{};
};

template <std::size_t N>
void copyText(std::array<char, N>& area, const std::string& text) {
  std::memcpy(area.data(), text.data(), std::min(text.size(), N - 1));
}

std::array<Reading, kReadingsPerDevice> makeReadings() {
  constexpr std::array<const char*, 8> names{"Temperature", "Voltage", "Fan",   "Load",
                                             "Clock",       "Power",   "Usage", "Flag"};
  constexpr std::array<const char*, 8> units{"C", "V", "RPM", "%", "MHz", "W", "%", "Yes/No"};
  std::array<Reading, kReadingsPerDevice> readings;
  for (std::int32_t index = 0; index < kReadingsPerDevice; ++index) {
    Reading& reading = readings[index];
    reading.kind = 1 + index % 8;
    const std::size_t k = static_cast<std::size_t>(reading.kind - 1);
    // Index 2 is the fan named "CPU", entered as "Fan CPU".
    copyText(reading.label, index == 2 ? std::string("CPU")
                                       : std::string(names[k]) + " " + std::to_string(index));
    copyText(reading.unit, units[k]);
    reading.value = reading.kind == 8 ? index % 2 : 20.0 + index * 0.25;
  }
  return readings;
}

std::array<std::array<char, 32>, kMaxDevices> makeNames() {
  std::array<std::array<char, 32>, kMaxDevices> names{};
  for (std::int32_t device = 0; device < kMaxDevices; ++device) {
    std::snprintf(names[device].data(), names[device].size(), "Bench device %02d", device);
  }
  return names;
}

const std::array<Reading, kReadingsPerDevice> readings = makeReadings();
const std::array<std::array<char, 32>, kMaxDevices> deviceNames = makeNames();
std::atomic<std::int32_t> deviceCount{8};

std::atomic<std::int64_t> openReturnedNs{0};
std::atomic<std::int64_t> firstCountNs{0};

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool isDevice(std::int32_t device) {
  return device >= 0 && device < deviceCount.load(std::memory_order_relaxed);
}

}  // namespace

BENCH_API std::int32_t ordinal_564(std::uint32_t /*flags*/) {
  firstCountNs.store(0);
  openReturnedNs.store(nowNs());
  return 0;
}

BENCH_API void ordinal_712() {}

BENCH_API void ordinal_945(char* area, std::int32_t* size) {
  constexpr char text[] = "instant benchmark library";
  if (!area) {
    *size = sizeof text;
    return;
  }
  if (*size > 0) std::snprintf(area, static_cast<std::size_t>(*size), "%s", text);
}

BENCH_API std::int32_t ordinal_397() {
  if (firstCountNs.load(std::memory_order_relaxed) == 0) {
    std::int64_t none = 0;
    firstCountNs.compare_exchange_strong(none, nowNs());
  }
  return deviceCount.load(std::memory_order_relaxed);
}

BENCH_API void ordinal_268(std::int32_t /*device*/) {}

BENCH_API void ordinal_538(std::int32_t device, char* area, std::int32_t size) {
  if (!isDevice(device) || size <= 0) return;
  std::snprintf(area, static_cast<std::size_t>(size), "%s", deviceNames[device].data());
}

BENCH_API std::int32_t ordinal_871(std::int32_t kind, std::int32_t device, std::int32_t index,
                                   ReadingRecord* record) {
  if (index < 0 || index >= kReadingsPerDevice || !isDevice(device)) return 0;
  const Reading& reading = readings[index];
  if (reading.kind != kind) return 0;
  record->valid = 1;
  record->value = reading.value + (kind == 8 ? 0 : device);
  std::memcpy(record->unit, reading.unit.data(), reading.unit.size());
  std::memcpy(record->label, reading.label.data(), reading.label.size());
  return 1;
}

BENCH_API void bench_set_devices(std::int32_t count) {
  deviceCount.store(std::clamp(count, 0, kMaxDevices));
}

BENCH_API std::int64_t bench_settle_ns() {
  const std::int64_t first = firstCountNs.load();
  return first == 0 ? -1 : first - openReturnedNs.load();
}
