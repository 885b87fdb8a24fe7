#pragma once
// What files give as names and labels, made fit to be document keys and
// path parts: valid UTF-8 with no control bytes, and, for path parts, never
// more than one plain folder entry.
#include <string>
#include <string_view>

namespace senscope::linux_monitor {

// A name or label: valid UTF-8, each run of control bytes (zero bytes
// included) and blanks one space, none at either end.
std::string cleanName(std::string_view text);

// A multi-line text: valid UTF-8, control bytes but line breaks made spaces.
std::string cleanText(std::string_view text);

// True for a name that can stand as one entry of a folder: not empty, not
// "." or "..", and without "/" or a zero byte.
bool isPlainEntryName(std::string_view name);

}  // namespace senscope::linux_monitor
