#pragma once
// Texts handed to the addon: valid UTF-8 (as the status document would keep
// it), cut on whole sequences to fit the fixed areas of the contract.
#include <cstddef>
#include <string>
#include <string_view>

namespace senscope::monitor_common {

// The text without its invalid UTF-8 sequences (overlong forms, surrogates
// and code points past U+10FFFF included); zero bytes are kept.
std::string validUtf8(std::string_view text);
// The same, without zero bytes either.
std::string validUtf8WithoutZeros(std::string_view text);

// Cuts text to at most limit bytes without splitting a UTF-8 sequence.
std::string_view clipUtf8(std::string_view text, std::size_t limit);

// Copies text, clipped, into an area of `size` bytes with its zero byte.
void copyText(char* area, std::size_t size, std::string_view text);

}  // namespace senscope::monitor_common
