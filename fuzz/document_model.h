#pragma once

// What a status document must hold, as a model the fuzz targets build on
// their own, and the events of parsing a written document, to compare the
// two exactly: key order, duplicates that cleaning makes, and each number's
// bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "utf8_cleaning.h"

namespace fuzz {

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

inline std::vector<std::string> expectedEvents(const Model& model) {
  std::vector<std::string> events;
  if (model.empty()) return {"null"};
  events.push_back("{");
  for (const auto& [name, device] : model) {
    events.push_back("key:" + cleanUtf8(name));
    if (device.empty()) {
      events.push_back("null");
      continue;
    }
    events.push_back("{");
    for (const auto& [key, value] : device) {
      events.push_back("key:" + cleanUtf8(key));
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

// The parse events of a written document, or nothing when it does not parse.
inline bool parseEvents(const std::string& text, std::vector<std::string>& events) {
  EventLog log;
  if (!nlohmann::json::sax_parse(text, &log)) return false;
  events = std::move(log.events);
  return true;
}

}  // namespace fuzz
