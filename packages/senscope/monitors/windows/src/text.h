#pragma once
// Texts handed to the addon: valid UTF-8, cut to fit fixed areas.
#include <cstddef>
#include <string>
#include <string_view>

namespace senscope::windows_monitor {

// Cuts text to at most limit bytes without splitting a UTF-8 sequence.
std::string_view clipUtf8(std::string_view text, std::size_t limit);
// Copies text, clipped, into an area of `size` bytes with its zero byte.
void copyText(char* area, std::size_t size, std::string_view text);
// Drops zero bytes and bytes that are not part of a valid UTF-8 sequence.
std::string validUtf8(std::string_view text);

}  // namespace senscope::windows_monitor
