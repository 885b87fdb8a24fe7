#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace senscope {

// The text in a fixed area filled by the library: up to its first zero byte,
// or the whole area when there is none. Never reads past the area.
inline std::string textInArea(const char* area, std::size_t size) {
  const void* zero = std::memchr(area, 0, size);
  return std::string(area, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - area)
                                : size);
}

// A fixed area for the library to fill, followed by a guard byte that is not
// zero and that the library is never given. Should the area ever be read
// past its end, the guard shows in the text, where otherwise whatever
// happens to follow it (often a zero) would hide the fault.
template <typename Area>
struct Guarded {
  Area area{};
  const char guard = '#';
};

}  // namespace senscope
