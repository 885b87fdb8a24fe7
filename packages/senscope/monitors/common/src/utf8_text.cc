/*
 * Filters and cuts text by whole UTF-8 sequences. validUtf8 walks the text with validSequence,
 * which judges one sequence at a time, while clipUtf8 only looks for a sequence's start and so
 * expects text that is already valid.
 */
#include "monitor_common/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace senscope::monitor_common {

namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t validSequence(std::string_view text) {
  // The text must not be empty, as its first byte is read unchecked.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t point = 0;
  // C0 and C1 could only begin overlong forms and F5 upwards would pass U+10FFFF, so neither is
  // accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, point = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, point = lead & 0x07;
  else return 0;
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(i) & 0x3F);
  }
  // E0 80 AF decodes to 0x2F, which fits one byte, so it is overlong.
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return overlong || surrogate || point > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = validSequence(text);
    if (length) valid.append(text.substr(0, length));
    // Only one byte is dropped after a failure, so C3 41 loses C3 and keeps "A".
    text.remove_prefix(length ? length : 1);
  }
  return valid;
}

std::string validUtf8WithoutZeros(std::string_view text) {
  std::string valid = validUtf8(text);
  valid.erase(std::remove(valid.begin(), valid.end(), '\0'), valid.end());
  return valid;
}

std::string_view clipUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // In range, as the text is longer than limit. Cutting C3 A9 at 1 lands on A9 and steps back to
  // 0.
  std::size_t cut = limit;
  // Step back over continuation bytes to the start of the cut sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

void copyText(char* area, std::size_t size, std::string_view text) {
  if (size == 0) return;
  // One byte is held back for the ending zero.
  const std::string_view clipped = clipUtf8(text, size - 1);
  std::memcpy(area, clipped.data(), clipped.size());
  area[clipped.size()] = '\0';
}

}  // namespace senscope::monitor_common
