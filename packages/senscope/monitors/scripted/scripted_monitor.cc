// A scripted stand-in for the monitoring library, for tests.
//
// It exports the seven entries under the platform's ordinal scheme and a small
// control surface that tests reach through an FFI (it is the same loaded image
// as the one the addon binds):
//   int         scripted_configure(const char* scenarioJson)  0, or -1 (see scripted_last_error)
//   const char* scripted_journal()   {"calls":[[name, args...], ...], "overlaps": n, "maxInside": n,
//                                     "inside": n, "open": b, "closedCalls": n}
//                                    (inside: calls in progress right now; open:
//                                    whether the last OpenMonitor returned 0 and
//                                    no CloseMonitor came after it; closedCalls:
//                                    calls other than those two made while not
//                                    open, which read as if there were nothing)
//   void        scripted_reset()     clears the journal and the overlap count
//   const char* scripted_last_error()
//
// Scenario (every member optional):
//   {"open": 0,                        OpenMonitor's result
//    "details": {"text": "...", "hex": "...", "size": n, "dirtyHeap": false},
//                                      bytes written (text gets its zero byte
//                                      added, hex is taken as is); size reported
//                                      (default: the byte count); dirtyHeap: the
//                                      size query first fills a heap block of
//                                      that size with 0xA5 and frees it, so a
//                                      caller that allocates the same size on
//                                      the same thread next (glibc's per-thread
//                                      cache hands the block back) gets bytes
//                                      that are not zero
//    "deviceCount": n,                 default: devices.length
//    "devices": [{"name": "...", "nameHex": "...",
//                 "readings": [{"kind": k, "index": j, "result": 1, "write": true,
//                               "valid": 1, "value": 1.5 or "nan"/"-0"/"inf",
//                               "unit": "...", "label": "...", "labelHex": "...",
//                               "raw": [{"offset": o, "hex": "..."}],
//                               "delayMicros": us}]}],   this call alone takes us
//    "delayMicros": {"GetReading": us, "OpenMonitor": us, ...}}
//
// When the library is loaded and SENSCOPE_SCRIPTED_SCENARIO names a file, the
// scenario is read from that file, so a program can use the library without
// an FFI. A file that cannot be read or parsed is reported on stderr, and
// every OpenMonitor then fails (scripted_last_error tells why).
//
// When SENSCOPE_SCRIPTED_CALL_LOG names a file, every call but GetReading is
// also appended to it as a line "<name> <args...>", written at once, so that
// a test can see the calls a process made up to its very end.
//
// Every call is journaled in order with its arguments. Calls that overlap a
// CloseMonitor or OpenMonitor on another thread are counted as overlaps. Like
// a real library, a closed one has nothing to report: no devices, names,
// readings or details text.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#if defined(_WIN32)
#define SCRIPTED_API extern "C" __declspec(dllexport)
#define ORDINAL_API extern "C"
#else
#define SCRIPTED_API extern "C" __attribute__((visibility("default")))
#define ORDINAL_API SCRIPTED_API
#endif

namespace {

using nlohmann::json;

struct Reading {
  std::int32_t result = 1;
  bool write = true;
  std::int32_t valid = 1;
  double value = 0.0;
  std::string unit;
  std::string label;
  std::vector<std::pair<std::size_t, std::string>> raw;
  int delayMicros = 0;
};

struct Device {
  std::string name;
  std::map<std::pair<std::int32_t, std::int32_t>, Reading> readings;  // (kind, index)
};

struct Scenario {
  std::int32_t open = 0;
  std::string details;
  std::int32_t detailsSize = 0;
  bool dirtyHeap = false;
  std::int32_t deviceCount = 0;
  std::vector<Device> devices;
  std::map<std::string, int> delayMicros;
};

struct Call {
  const char* name;
  std::vector<std::int64_t> args;
};

std::mutex stateMutex;
Scenario scenario;
std::vector<Call> journal;
std::string journalText;
std::string lastError;

std::atomic<int> inside{0};
std::atomic<int> exclusiveInside{0};
std::atomic<int> overlaps{0};
std::atomic<int> maxInside{0};
std::atomic<bool> isOpen{false};
std::mutex callLogMutex;
std::FILE* callLog = nullptr;  // opened at load; never closed, so late calls find it
std::atomic<int> closedCalls{0};

// For the reading entries: whether the library is open, counting the call
// when it is not.
bool readable() {
  if (isOpen.load()) return true;
  closedCalls.fetch_add(1);
  return false;
}

std::string fromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::runtime_error("odd number of hex digits");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Text members come as "x" (UTF-8) or "xHex" (any bytes).
std::string bytesOf(const json& object, const char* name) {
  const std::string hexName = std::string(name) + "Hex";
  if (object.contains(hexName)) return fromHex(object.at(hexName).get<std::string>());
  return object.value(name, std::string());
}

double numberOf(const json& value) {
  if (value.is_string()) return std::strtod(value.get<std::string>().c_str(), nullptr);
  return value.get<double>();
}

Scenario parseScenario(const json& input) {
  Scenario parsed;
  parsed.open = input.value("open", 0);
  if (input.contains("details")) {
    const json& details = input.at("details");
    if (details.contains("hex")) {
      parsed.details = fromHex(details.at("hex").get<std::string>());
    } else {
      parsed.details = details.value("text", std::string());
      parsed.details.push_back('\0');
    }
    parsed.detailsSize =
        details.value("size", static_cast<std::int32_t>(parsed.details.size()));
    parsed.dirtyHeap = details.value("dirtyHeap", false);
  }
  for (const json& deviceInput : input.value("devices", json::array())) {
    Device device;
    device.name = bytesOf(deviceInput, "name");
    for (const json& readingInput : deviceInput.value("readings", json::array())) {
      Reading reading;
      reading.result = readingInput.value("result", 1);
      reading.write = readingInput.value("write", true);
      reading.valid = readingInput.value("valid", 1);
      if (readingInput.contains("value")) reading.value = numberOf(readingInput.at("value"));
      reading.unit = bytesOf(readingInput, "unit");
      reading.label = bytesOf(readingInput, "label");
      for (const json& raw : readingInput.value("raw", json::array())) {
        reading.raw.emplace_back(raw.at("offset").get<std::size_t>(),
                                 fromHex(raw.at("hex").get<std::string>()));
      }
      reading.delayMicros = readingInput.value("delayMicros", 0);
      const auto key = std::make_pair(readingInput.at("kind").get<std::int32_t>(),
                                      readingInput.at("index").get<std::int32_t>());
      device.readings[key] = std::move(reading);
    }
    parsed.devices.push_back(std::move(device));
  }
  parsed.deviceCount =
      input.value("deviceCount", static_cast<std::int32_t>(parsed.devices.size()));
  const json delays = input.value("delayMicros", json::object());
  for (const auto& [name, micros] : delays.items()) {
    parsed.delayMicros[name] = micros.get<int>();
  }
  return parsed;
}

void logCall(const char* name, const std::vector<std::int64_t>& args) {
  if (callLog == nullptr || std::strcmp(name, "GetReading") == 0) return;
  std::string line = name;
  for (std::int64_t arg : args) line += " " + std::to_string(arg);
  line += "\n";
  std::lock_guard<std::mutex> lock(callLogMutex);
  std::fputs(line.c_str(), callLog);
  std::fflush(callLog);
}

// Marks one call as inside the library for its whole duration, journals it,
// and counts overlaps with a close or open on another thread.
class CallScope {
 public:
  CallScope(const char* name, std::vector<std::int64_t> args, bool exclusive)
      : exclusive_(exclusive) {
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
    int delay = 0;
    logCall(name, args);
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      journal.push_back({name, std::move(args)});
      auto found = scenario.delayMicros.find(name);
      if (found != scenario.delayMicros.end()) delay = found->second;
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
  }
  ~CallScope() {
    inside.fetch_sub(1);
    if (exclusive_) exclusiveInside.fetch_sub(1);
  }

 private:
  bool exclusive_;
};

void copyInto(char* area, std::size_t areaSize, std::size_t offset, const std::string& bytes) {
  if (offset >= areaSize) return;
  std::memcpy(area + offset, bytes.data(), std::min(bytes.size(), areaSize - offset));
}

// Writes a text and its zero byte, as much as fits in the area.
void writeText(char* area, std::size_t areaSize, const std::string& text) {
  copyInto(area, areaSize, 0, text);
  if (text.size() < areaSize) area[text.size()] = '\0';
}

}  // namespace

ORDINAL_API std::int32_t ordinal_564(std::uint32_t flags);
ORDINAL_API void ordinal_712();
ORDINAL_API void ordinal_945(char* area, std::int32_t* size);
ORDINAL_API std::int32_t ordinal_397();
ORDINAL_API void ordinal_268(std::int32_t device);
ORDINAL_API void ordinal_538(std::int32_t device, char* area, std::int32_t size);
ORDINAL_API std::int32_t ordinal_871(std::int32_t kind, std::int32_t device, std::int32_t index,
                                     void* record);

#ifndef SCRIPTED_OMIT_564
ORDINAL_API std::int32_t ordinal_564(std::uint32_t flags) {
  CallScope scope("OpenMonitor", {flags}, true);
  std::lock_guard<std::mutex> lock(stateMutex);
  isOpen.store(scenario.open == 0);
  return scenario.open;
}
#endif

#ifndef SCRIPTED_OMIT_712
ORDINAL_API void ordinal_712() {
  CallScope scope("CloseMonitor", {}, true);
  isOpen.store(false);
}
#endif

#ifndef SCRIPTED_OMIT_945
ORDINAL_API void ordinal_945(char* area, std::int32_t* size) {
  CallScope scope("GetDetailsText", {area == nullptr ? 0 : 1, *size}, false);
  if (!readable()) {
    if (area == nullptr) *size = 0;
    return;
  }
  std::lock_guard<std::mutex> lock(stateMutex);
  if (area == nullptr) {
    *size = scenario.detailsSize;
    if (scenario.dirtyHeap && *size > 0) {
      const auto bytes = static_cast<std::size_t>(*size);
      // Volatile stores, so that the compiler keeps them before the free.
      auto* block = static_cast<volatile unsigned char*>(std::malloc(bytes));
      for (std::size_t i = 0; block != nullptr && i < bytes; ++i) block[i] = 0xA5;
      std::free(const_cast<unsigned char*>(block));
    }
    return;
  }
  copyInto(area, static_cast<std::size_t>(std::max(*size, 0)), 0, scenario.details);
}
#endif

#ifndef SCRIPTED_OMIT_397
ORDINAL_API std::int32_t ordinal_397() {
  CallScope scope("GetDeviceCount", {}, false);
  if (!readable()) return 0;
  std::lock_guard<std::mutex> lock(stateMutex);
  return scenario.deviceCount;
}
#endif

#ifndef SCRIPTED_OMIT_268
ORDINAL_API void ordinal_268(std::int32_t device) {
  CallScope scope("RefreshDevice", {device}, false);
  readable();
}
#endif

#ifndef SCRIPTED_OMIT_538
ORDINAL_API void ordinal_538(std::int32_t device, char* area, std::int32_t size) {
  CallScope scope("GetDeviceName", {device, size}, false);
  if (!readable()) return;
  std::lock_guard<std::mutex> lock(stateMutex);
  if (device < 0 || static_cast<std::size_t>(device) >= scenario.devices.size()) return;
  writeText(area, static_cast<std::size_t>(std::max(size, 0)), scenario.devices[device].name);
}
#endif

#ifndef SCRIPTED_OMIT_871
ORDINAL_API std::int32_t ordinal_871(std::int32_t kind, std::int32_t device, std::int32_t index,
                                     void* record) {
  CallScope scope("GetReading", {kind, device, index}, false);
  if (!readable()) return 0;
  std::unique_lock<std::mutex> lock(stateMutex);
  if (device < 0 || static_cast<std::size_t>(device) >= scenario.devices.size()) return 0;
  const auto& readings = scenario.devices[device].readings;
  auto found = readings.find({kind, index});
  if (found == readings.end()) return 0;
  const Reading reading = found->second;
  lock.unlock();
  if (reading.delayMicros > 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(reading.delayMicros));
  }
  if (reading.write) {
    constexpr std::size_t kRecordBytes = 464;
    char* bytes = static_cast<char*>(record);
    std::memcpy(bytes, &reading.valid, sizeof reading.valid);
    std::memcpy(bytes + 8, &reading.value, sizeof reading.value);
    writeText(bytes + 16, 328 - 16, reading.unit);
    writeText(bytes + 328, kRecordBytes - 328, reading.label);
    for (const auto& [offset, raw] : reading.raw) copyInto(bytes, kRecordBytes, offset, raw);
  }
  return reading.result;
}
#endif

SCRIPTED_API int scripted_configure(const char* scenarioJson) {
  try {
    Scenario parsed = parseScenario(json::parse(scenarioJson));
    std::lock_guard<std::mutex> lock(stateMutex);
    scenario = std::move(parsed);
    lastError.clear();
    return 0;
  } catch (const std::exception& error) {
    std::lock_guard<std::mutex> lock(stateMutex);
    lastError = error.what();
    return -1;
  }
}

namespace {

// Applies the scenario file named by SENSCOPE_SCRIPTED_SCENARIO, if any, and
// opens the call log named by SENSCOPE_SCRIPTED_CALL_LOG.
struct ScenarioFromEnvironment {
  ScenarioFromEnvironment() {
    const char* log = std::getenv("SENSCOPE_SCRIPTED_CALL_LOG");
    if (log != nullptr && *log != '\0') callLog = std::fopen(log, "ab");
    const char* file = std::getenv("SENSCOPE_SCRIPTED_SCENARIO");
    if (file == nullptr || *file == '\0') return;
    // C stdio rather than iostreams, which would triple the size of the
    // statically linked Windows library.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(file, "rb"), std::fclose);
    if (input) {
      std::string text;
      char chunk[4096];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, input.get())) > 0;) text.append(chunk, n);
      if (scripted_configure(text.c_str()) == 0) return;
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!input) lastError = std::string("cannot read ") + file;
    lastError = "SENSCOPE_SCRIPTED_SCENARIO: " + lastError;
    scenario.open = -1;
    std::fprintf(stderr, "scripted stand-in library: %s\n", lastError.c_str());
  }
};
const ScenarioFromEnvironment scenarioFromEnvironment;

}  // namespace

SCRIPTED_API const char* scripted_journal() {
  std::lock_guard<std::mutex> lock(stateMutex);
  json calls = json::array();
  for (const Call& call : journal) {
    json entry = json::array({call.name});
    for (std::int64_t arg : call.args) entry.push_back(arg);
    calls.push_back(std::move(entry));
  }
  journalText = json{{"calls", std::move(calls)},
                     {"overlaps", overlaps.load()},
                     {"maxInside", maxInside.load()},
                     {"inside", inside.load()},
                     {"open", isOpen.load()},
                     {"closedCalls", closedCalls.load()}}
                    .dump();
  return journalText.c_str();
}

SCRIPTED_API void scripted_reset() {
  std::lock_guard<std::mutex> lock(stateMutex);
  journal.clear();
  overlaps.store(0);
  maxInside.store(0);
  closedCalls.store(0);
}

SCRIPTED_API const char* scripted_last_error() {
  std::lock_guard<std::mutex> lock(stateMutex);
  return lastError.c_str();
}
