#pragma once
// The product name a Windows user knows: the registry's ProductName says
// "Windows 10" on Windows 11 too (build 22000 and later).
#include <string>

namespace senscope::windows_monitor {

inline constexpr unsigned long kFirstWindows11Build = 22000;

std::string productName(std::string registryName, unsigned long build);

}  // namespace senscope::windows_monitor
