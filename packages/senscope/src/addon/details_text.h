#pragma once

#include <string>

#include "monitor_library.h"

namespace senscope {

// The library's details text, fetched within `section`: asks for the size,
// then for the text in an area of exactly that size. Empty when the library
// has no details entry, reports a size of zero or less, or the area cannot
// be had.
std::string fetchDetailsText(const MonitorLibrary::Section& section);

}  // namespace senscope
