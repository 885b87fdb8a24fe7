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
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "status_document.h"
#include "utf8_cleaning.h"

namespace {

using Value = std::variant<double, bool>;  // a number, or a yes/no flag
using Device = std::map<std::string, Value>;
using Model = std::map<std::string, Device>;  // an empty device is written as null

// The SAX events of a parse, as text, so that two documents compare exactly
// and duplicate keys stay visible.
class EventLog : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::string> events;

  bool null() override { return add("null"); }
  bool boolean(bool) override { return add("boolean"); }
  bool number_integer(number_integer_t) override { return add("integer"); }
  bool number_unsigned(number_unsigned_t) override { return add("integer"); }
  bool number_float(number_float_t value, const string_t&) override { return add(number(value)); }
  bool string(string_t& value) override { return add("string:" + value); }
  bool binary(binary_t&) override { return add("binary"); }
  bool start_object(std::size_t) override { return add("{"); }
  bool key(string_t& value) override { return add("key:" + value); }
  bool end_object() override { return add("}"); }
  bool start_array(std::size_t) override { return add("["); }
  bool end_array() override { return add("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  // The exact bits of a double, so -0.0 and 0.0 differ.
  static std::string number(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return "number:" + std::to_string(bits);
  }

 private:
  bool add(std::string event) {
    events.push_back(std::move(event));
    return true;
  }
};

std::vector<std::string> expectedEvents(const Model& model) {
  std::vector<std::string> events;
  if (model.empty()) return {"null"};
  events.push_back("{");
  for (const auto& [name, device] : model) {
    events.push_back("key:" + fuzz::cleanUtf8(name));
    if (device.empty()) {
      events.push_back("null");
      continue;
    }
    events.push_back("{");
    for (const auto& [key, value] : device) {
      events.push_back("key:" + fuzz::cleanUtf8(key));
      if (const bool* flag = std::get_if<bool>(&value)) {
        events.push_back(*flag ? "string:Yes" : "string:No");
      } else {
        const double number = std::get<double>(value);
        events.push_back(std::isfinite(number) ? EventLog::number(number) : "null");
      }
    }
    events.push_back("}");
  }
  events.push_back("}");
  return events;
}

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
  Model model;
  for (auto devices = input.ConsumeIntegralInRange<int>(0, 6); devices > 0; --devices) {
    const std::string name = text(input);
    senscope::DeviceReadings readings;
    Device device;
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
  EventLog log;
  if (!nlohmann::json::sax_parse(written, &log)) {
    std::fprintf(stderr, "the document does not parse: %s\n", written.c_str());
    std::abort();
  }
  if (log.events != expectedEvents(model)) {
    std::fprintf(stderr, "the document differs from the model: %s\n", written.c_str());
    std::abort();
  }
  return 0;
}
