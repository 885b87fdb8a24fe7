#pragma once

#include <string>

namespace senscope {

class MonitorLibrary;

// The library's details text: asks for the size, then for the text in an
// area of exactly that size. Empty when the library has no details entry,
// reports a size of zero or less, or the area cannot be had.
std::string fetchDetailsText(MonitorLibrary& library);

}  // namespace senscope
