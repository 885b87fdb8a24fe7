// Fuzzes the status pass on random stand-in contents and checks it against a
// small model of the pass rules written here, independent of the pass:
//   - the calls, in order: the device count; per device not excluded, its
//     refresh, its name (area of 256) and every reading index and kind, the
//     kinds after a fan reading at kind 3 left out;
//   - the document: accepted readings entered by the kind rules (kind 3 fans
//     under "Fan <label>", kind 8 yes/no flags, "GPU Fa…" kind 8 readings
//     dropped), later entries replacing earlier ones, devices with nothing
//     accepted as null;
//   - screening: names with the three prefixes excluded by index during the
//     first pass, skipped without a call afterwards; a pass told to stop
//     makes no call of that section and returns nothing.
// Names and labels may fill their areas with no zero byte, records may be
// full of 0xff, readings may say yes without writing the record (which then
// holds what the previous kind left) or write it and say no. Each input runs
// two passes over one instance's exclusion state; the device count and names
// may change between them.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "document_model.h"
#include "excluded_devices.h"
#include "fake_monitor.h"
#include "monitor_library.h"
#include "status_pass.h"

namespace {

constexpr std::size_t kRecordBytes = 464;
constexpr std::size_t kUnitOffset = 16;
constexpr std::size_t kLabelOffset = 328;
constexpr std::size_t kLabelBytes = kRecordBytes - kLabelOffset;
constexpr std::size_t kNameBytes = 256;

// What one GetReading call does: its result, and bytes it writes at offsets.
struct ReadingCall {
  std::int32_t result = 0;
  std::vector<std::pair<std::size_t, std::string>> writes;
};

struct DeviceContents {
  std::string name;  // bytes written into the name area, cut to 256
  std::map<std::pair<std::int32_t, std::int32_t>, ReadingCall> readings;  // (index, kind)
};

struct Contents {
  std::int32_t count = 0;
  std::vector<DeviceContents> devices;  // index beyond the list: the library writes nothing
};

using Call = std::tuple<std::string, std::int32_t, std::int32_t, std::int32_t>;

std::string pick(FuzzedDataProvider& input, std::initializer_list<const char*> choices) {
  const auto at = input.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1);
  return *(choices.begin() + at);
}

std::string label(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return pick(input, {"CPU", "cpu", "System Fan #1", "Pump", "Chassis 2", "GPU Fan",
                                "GPU Fan 2", "GPU Fault", "GPU F", "GPU Fa", "GPU Temp", "T"});
    case 1: return std::string(kLabelBytes, 'L');  // fills the area, no zero byte
    case 2: return std::string(kLabelBytes, '\xff');
    default: return input.ConsumeRandomLengthString(kLabelBytes);
  }
}

ReadingCall readingCall(FuzzedDataProvider& input) {
  ReadingCall call;
  call.result = input.ConsumeBool() ? 1 : input.ConsumeIntegral<std::int32_t>();
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {  // the whole record 0xff
    call.writes.emplace_back(0, std::string(kRecordBytes, '\xff'));
    return call;
  }
  if (input.ConsumeBool()) {
    const std::int32_t valid = input.ConsumeBool() ? 1 : input.ConsumeIntegral<std::int32_t>();
    call.writes.emplace_back(0, std::string(reinterpret_cast<const char*>(&valid), sizeof valid));
  }
  if (input.ConsumeBool()) {
    static const double values[] = {0.0, -0.0, 1.0, -1.0, 41.5, NAN, INFINITY, 1180.0};
    const double value = input.ConsumeBool()
                             ? values[input.ConsumeIntegralInRange<std::size_t>(0, 7)]
                             : input.ConsumeFloatingPoint<double>();
    call.writes.emplace_back(8, std::string(reinterpret_cast<const char*>(&value), sizeof value));
  }
  if (input.ConsumeBool()) {
    std::string unit = pick(input, {"Yes/No", "Yes/Nope", "Yes/N", "RPM"});
    unit.push_back('\0');
    call.writes.emplace_back(kUnitOffset, unit);
  }
  if (input.ConsumeBool()) {
    std::string text = label(input);
    if (text.size() < kLabelBytes) text.push_back('\0');
    call.writes.emplace_back(kLabelOffset, text);
  }
  return call;
}

std::string deviceName(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return pick(input, {"S.M.A.R.T.: Disk 0", "Drive: C", "Corsair Commander CORE X",
                                "Disk S.M.A.R.T.: 0", "Board", "", "drive: c"});
    case 1: return std::string(kNameBytes, 'N');  // fills the area, no zero byte
    default: return input.ConsumeRandomLengthString(kNameBytes);
  }
}

Contents contents(FuzzedDataProvider& input) {
  Contents out;
  const auto devices = input.ConsumeIntegralInRange<int>(0, 4);
  for (int d = 0; d < devices; ++d) {
    DeviceContents device;
    device.name = deviceName(input);
    for (auto n = input.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) {
      static const std::int32_t indices[] = {0, 1, 2, 511};
      const std::int32_t index = indices[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
      const auto kind = input.ConsumeIntegralInRange<std::int32_t>(1, 8);
      device.readings[{index, kind}] = readingCall(input);
    }
    out.devices.push_back(std::move(device));
  }
  out.count = input.ConsumeBool() ? devices : input.ConsumeIntegralInRange<std::int32_t>(-3, 5);
  return out;
}

// ---- the model ---------------------------------------------------------------

std::string textIn(const char* area, std::size_t size) {
  std::size_t length = 0;
  while (length < size && area[length] != '\0') ++length;
  return std::string(area, length);
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

struct Expected {
  std::vector<Call> calls;
  std::optional<fuzz::Model> document;  // nothing when the pass stops
};

// One pass as the rules describe it. `stopAt` counts the sections: 0 is the
// device count, then one per device read.
Expected modelPass(const Contents& library, std::set<std::int32_t>& excluded, bool& screened,
                   int stopAt) {
  Expected out;
  int section = 0;
  if (section++ == stopAt) return out;
  out.calls.emplace_back("count", 0, 0, 0);
  fuzz::Model document;
  for (std::int32_t device = 0; device < library.count; ++device) {
    if (excluded.count(device)) continue;
    if (section++ == stopAt) return out;
    out.calls.emplace_back("refresh", device, 0, 0);
    out.calls.emplace_back("name", device, 0, 0);
    const DeviceContents* contents =
        device < static_cast<std::int32_t>(library.devices.size()) ? &library.devices[device] : nullptr;
    std::array<char, kNameBytes> area{};
    if (contents) std::memcpy(area.data(), contents->name.data(), std::min(kNameBytes, contents->name.size()));
    const std::string name = textIn(area.data(), area.size());
    if (!screened && (startsWith(name, "S.M.A.R.T.:") || startsWith(name, "Drive:") ||
                      startsWith(name, "Corsair Commander CORE"))) {
      excluded.insert(device);
    }
    fuzz::Device readings;
    for (std::int32_t index = 0; index < 512; ++index) {
      std::array<char, kRecordBytes> record{};
      for (std::int32_t kind = 1; kind <= 8; ++kind) {
        out.calls.emplace_back("reading", device, index, kind);
        std::int32_t result = 0;
        if (contents) {
          const auto found = contents->readings.find({index, kind});
          if (found != contents->readings.end()) {
            result = found->second.result;
            for (const auto& [offset, bytes] : found->second.writes) {
              std::memcpy(record.data() + offset, bytes.data(), std::min(bytes.size(), kRecordBytes - offset));
            }
          }
        }
        std::int32_t valid;
        double value;
        std::memcpy(&valid, record.data(), sizeof valid);
        std::memcpy(&value, record.data() + 8, sizeof value);
        if (result == 0 || valid == 0) continue;
        const std::string text = textIn(record.data() + kLabelOffset, kLabelBytes);
        const bool fan = text.find("CPU") != std::string::npos || text.find("Pump") != std::string::npos ||
                         text.find("System") != std::string::npos || text.find("Chassis") != std::string::npos;
        if (kind == 3 && fan) {
          readings["Fan " + text] = value;
          break;
        }
        if (kind == 8) {
          if (std::memcmp(record.data() + kUnitOffset, "Yes/No", 7) == 0) {
            readings[text] = !(value == 0.0);
            continue;
          }
          if (text.size() >= 6 && text.compare(0, 6, "GPU Fa") == 0) continue;
        }
        readings[text] = value;
      }
    }
    document[name] = std::move(readings);
  }
  out.document = std::move(document);
  screened = true;
  return out;
}

// ---- the fake library that plays the contents ---------------------------------

const Contents* playing = nullptr;
std::vector<Call> seen;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "status pass: %s\n", what);
  std::abort();
}

void installFake() {
  fuzz::FakeMonitor& fake = fuzz::fakeMonitor();
  fake.deviceCount = [] {
    seen.emplace_back("count", 0, 0, 0);
    return playing->count;
  };
  fake.refreshDevice = [](std::int32_t device) { seen.emplace_back("refresh", device, 0, 0); };
  fake.deviceName = [](std::int32_t device, char* area, std::int32_t size) {
    seen.emplace_back("name", device, 0, 0);
    if (size != static_cast<std::int32_t>(kNameBytes)) fail("the name area is not 256 bytes");
    for (std::size_t i = 0; i < kNameBytes; ++i) {
      if (area[i] != '\0') fail("the name area is not cleared");
    }
    if (device < static_cast<std::int32_t>(playing->devices.size())) {
      const std::string& name = playing->devices[device].name;
      std::memcpy(area, name.data(), std::min(kNameBytes, name.size()));
    }
  };
  fake.reading = [](std::int32_t kind, std::int32_t device, std::int32_t index,
                    senscope::ReadingRecord* record) -> std::int32_t {
    seen.emplace_back("reading", device, index, kind);
    if (device >= static_cast<std::int32_t>(playing->devices.size())) return 0;
    const auto& readings = playing->devices[device].readings;
    const auto found = readings.find({index, kind});
    if (found == readings.end()) return 0;
    auto* bytes = reinterpret_cast<char*>(record);
    for (const auto& [offset, data] : found->second.writes) {
      std::memcpy(bytes + offset, data.data(), std::min(data.size(), kRecordBytes - offset));
    }
    return found->second.result;
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::bindFakeMonitor();
  installFake();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Contents first = contents(input);
  const Contents second = input.ConsumeBool() ? first : contents(input);
  const int stopAt[2] = {input.ConsumeBool() ? -1 : input.ConsumeIntegralInRange<int>(0, 5),
                         input.ConsumeBool() ? -1 : input.ConsumeIntegralInRange<int>(0, 5)};

  senscope::ExcludedDevices excluded;
  std::atomic<bool> screened{false};
  std::set<std::int32_t> modelExcluded;
  bool modelScreened = false;

  const Contents* passes[2] = {&first, &second};
  for (int pass = 0; pass < 2; ++pass) {
    playing = passes[pass];
    seen.clear();
    int sections = 0;
    const std::optional<std::string> text = senscope::runStatusPass(
        senscope::MonitorLibrary::process(), excluded, screened,
        [&] { return sections++ != stopAt[pass]; }, [] {});
    const Expected expected = modelPass(*passes[pass], modelExcluded, modelScreened, stopAt[pass]);

    if (seen != expected.calls) fail("the calls differ from the rules");
    if (text.has_value() != expected.document.has_value()) fail("stopping differs from the rules");
    if (screened.load() != modelScreened) fail("the screened flag differs");
    const std::vector<std::int32_t> now = excluded.snapshot();
    if (std::set<std::int32_t>(now.begin(), now.end()) != modelExcluded) fail("the excluded devices differ");
    if (!text) continue;
    std::vector<std::string> events;
    if (!fuzz::parseEvents(*text, events)) fail("the document does not parse");
    if (events != fuzz::expectedEvents(*expected.document)) {
      std::fprintf(stderr, "%s\n", text->c_str());
      fail("the document differs from the rules");
    }
  }
  return 0;
}
