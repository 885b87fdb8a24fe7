#pragma once
// Small, allocation-light helpers for the text that sysfs and procfs files hold.
// None of them trusts its input: every parse answers "nothing" for garbage.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace senscope::linux_monitor {

std::string_view trim(std::string_view text);
std::string_view firstLine(std::string_view text);

// A whole field as a finite number or an unsigned integer, blanks around it
// allowed; nothing for anything else.
std::optional<double> parseNumber(std::string_view text);
std::optional<std::uint64_t> parseUnsigned(std::string_view text);
// Hex digits (no prefix, no blanks), the whole text; nothing for anything else.
std::optional<std::uint64_t> parseHex(std::string_view digits);

// Orders names with embedded numbers by their value: cpu2 before cpu10.
bool naturalLess(const std::string& a, const std::string& b);

// "cpu12" with prefix "cpu" gives 12; nothing when the rest is not a number.
std::optional<int> numberAfter(std::string_view text, std::string_view prefix);

// True when text ends with `end`: "temp1_input" with "_input".
bool endsWith(std::string_view text, std::string_view end);

}  // namespace senscope::linux_monitor
