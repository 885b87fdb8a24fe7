// The status pass as a plain native loop, the benchmark's measure of what the
// pass costs at the least: the same library calls in the same order, the same
// document rules, built with nlohmann::json and written with the same dump
// settings, but no gate, no worker and no JavaScript. It skips the name
// screening, which costs nothing measurable and excludes no device of the
// instant library.
//
//   int32_t     loop_bind(const char* path)  0 once the library at path is bound
//   double      loop_run(int32_t passes)     nanoseconds the passes took together
//   const char* loop_document()              the last pass's document text
#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "reading_record.h"

#define BENCH_API extern "C" __attribute__((visibility("default")))

namespace {

using senscope::ReadingRecord;

using GetDeviceCountFn = std::int32_t (*)();
using RefreshDeviceFn = void (*)(std::int32_t);
using GetDeviceNameFn = void (*)(std::int32_t, char*, std::int32_t);
using GetReadingFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, ReadingRecord*);

GetDeviceCountFn getDeviceCount = nullptr;
RefreshDeviceFn refreshDevice = nullptr;
GetDeviceNameFn getDeviceName = nullptr;
GetReadingFn getReading = nullptr;
std::string lastDocument;

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

nlohmann::json readDevice(std::int32_t device) {
  nlohmann::json readings;
  ReadingRecord record;
  for (std::int32_t index = 0; index < senscope::kReadingIndices; ++index) {
    std::memset(&record, 0, sizeof record);
    for (std::int32_t kind = 1; kind <= 8; ++kind) {
      if (getReading(kind, device, index, &record) == 0 || record.valid == 0) continue;
      const std::string label(record.label, strnlen(record.label, senscope::kLabelBytes));
      if (kind == 3 && (contains(label, "CPU") || contains(label, "Pump") ||
                        contains(label, "System") || contains(label, "Chassis"))) {
        readings["Fan " + label] = record.value;
        break;
      }
      if (kind == 8) {
        if (std::memcmp(record.unit, "Yes/No", 7) == 0) {
          readings[label] = record.value != 0.0 ? "Yes" : "No";
          continue;
        }
        if (label.compare(0, 6, "GPU Fa") == 0) continue;
      }
      readings[label] = record.value;
    }
  }
  return readings;
}

std::string runPass() {
  nlohmann::json root;
  const std::int32_t count = getDeviceCount();
  for (std::int32_t device = 0; device < count; ++device) {
    std::array<char, senscope::kDeviceNameBytes> name{};
    refreshDevice(device);
    getDeviceName(device, name.data(), static_cast<std::int32_t>(name.size()));
    root[std::string(name.data(), strnlen(name.data(), name.size()))] = readDevice(device);
  }
  return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore);
}

}  // namespace

BENCH_API std::int32_t loop_bind(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return -1;
  getDeviceCount = reinterpret_cast<GetDeviceCountFn>(dlsym(library, "ordinal_397"));
  refreshDevice = reinterpret_cast<RefreshDeviceFn>(dlsym(library, "ordinal_268"));
  getDeviceName = reinterpret_cast<GetDeviceNameFn>(dlsym(library, "ordinal_538"));
  getReading = reinterpret_cast<GetReadingFn>(dlsym(library, "ordinal_871"));
  return getDeviceCount && refreshDevice && getDeviceName && getReading ? 0 : -2;
}

BENCH_API double loop_run(std::int32_t passes) {
  const auto start = std::chrono::steady_clock::now();
  for (std::int32_t pass = 0; pass < passes; ++pass) lastDocument = runPass();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
      .count();
}

BENCH_API const char* loop_document() {
  return lastDocument.c_str();
}
