// Fuzzes the status document writer with random device names, reading keys
// and values, and checks its text against a model of what it must hold:
//   - the text always parses as JSON;
//   - its members are the model's, in the model's order (ascending raw key
//     bytes, a later entry replacing an earlier one), each key cleaned of
//     invalid UTF-8 by the cleaning rule; duplicates that cleaning makes
//     stay duplicates;
//   - every finite number reads back to the very same double, zeros with
//     their sign; non-finite numbers are null; flags are "Yes" or "No";
//   - no integer forms: every number is written as a double.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "document_model.h"
#include "status_document.h"

namespace {

// Short texts from a small alphabet collide often, so replacement and
// ordering are exercised; otherwise any bytes.
std::string text(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) {
    static const char alphabet[] = {'a', 'B', '\0', '\t', '"', '\\', '/', '\x7f', '\xc2',
                                    '\xb0', '\xe2', '\x82', '\xac', '\xed', '\xa0', '\xf4'};
    std::string out;
    for (auto length = input.ConsumeIntegralInRange<int>(0, 4); length > 0; --length) {
      out.push_back(alphabet[input.ConsumeIntegralInRange<std::size_t>(0, sizeof alphabet - 1)]);
    }
    return out;
  }
  return input.ConsumeRandomLengthString(64);
}

double number(FuzzedDataProvider& input) {
  static const double specials[] = {0.0, -0.0, 0.1, 1e15, 999999999999999.0, 1e-5, 5e-324,
                                    1.7976931348623157e308, NAN, INFINITY, -INFINITY, 1180.0};
  if (input.ConsumeBool()) {
    return specials[input.ConsumeIntegralInRange<std::size_t>(0, std::size(specials) - 1)];
  }
  const auto bits = input.ConsumeIntegral<std::uint64_t>();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  senscope::StatusDocument document;
  fuzz::Model model;
  for (auto devices = input.ConsumeIntegralInRange<int>(0, 6); devices > 0; --devices) {
    const std::string name = text(input);
    senscope::DeviceReadings readings;
    fuzz::Device device;
    for (auto count = input.ConsumeIntegralInRange<int>(0, 6); count > 0; --count) {
      const std::string key = text(input);
      if (input.ConsumeBool()) {
        const bool yes = input.ConsumeBool();
        readings.enterFlag(key, yes);
        device[key] = yes;
      } else {
        const double value = number(input);
        readings.enterNumber(key, value);
        device[key] = value;
      }
    }
    document.enterDevice(name, std::move(readings));
    model[name] = std::move(device);
  }

  const std::string written = document.text();
  std::vector<std::string> events;
  if (!fuzz::parseEvents(written, events)) {
    std::fprintf(stderr, "the document does not parse: %s\n", written.c_str());
    std::abort();
  }
  if (events != fuzz::expectedEvents(model)) {
    std::fprintf(stderr, "the document differs from the model: %s\n", written.c_str());
    std::abort();
  }
  return 0;
}
