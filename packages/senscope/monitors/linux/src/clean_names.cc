#include "clean_names.h"

#include "monitor_common/utf8_text.h"

namespace senscope::linux_monitor {

using monitor_common::validUtf8;

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::string cleanName(std::string_view text) {
  std::string name;
  for (char c : validUtf8(text)) {
    const bool blank = c == ' ' || isControl(c);
    if (!blank) name += c;
    else if (!name.empty() && name.back() != ' ') name += ' ';
  }
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string cleanText(std::string_view text) {
  std::string clean = validUtf8(text);
  for (char& c : clean) {
    if (c != '\n' && isControl(c)) c = ' ';
  }
  return clean;
}

bool isPlainEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace senscope::linux_monitor
