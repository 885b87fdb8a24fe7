#pragma once

#include <string>

namespace fuzz {

// The cleaning rule for text that is not well-formed UTF-8, written apart
// from the writer it checks: a byte that cannot continue the sequence in
// progress, or cannot begin one, drops the unfinished sequence; if that
// sequence began before this byte, the byte is looked at again as a possible
// start, otherwise it is dropped too. An unfinished sequence at the end is
// dropped. Overlong forms, surrogates and code points above U+10FFFF are
// refused at their second byte, as RFC 3629's table of well-formed
// sequences does.
inline std::string cleanUtf8(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      ++i;  // cannot begin a sequence
      continue;
    }
    std::size_t j = 1;
    for (; j < length && i + j < n; ++j) {
      const unsigned char next = static_cast<unsigned char>(text[i + j]);
      const unsigned char lo = j == 1 ? low : 0x80;
      const unsigned char hi = j == 1 ? high : 0xBF;
      if (next < lo || next > hi) break;
    }
    if (j == length) {
      out.append(text, i, length);
      i += length;
    } else {
      i += j;  // the unfinished sequence goes; the byte that broke it is looked at again
    }
  }
  return out;
}

}  // namespace fuzz
