#include "product_name.h"

namespace senscope::windows_monitor {

std::string productName(std::string registryName, unsigned long build) {
  const std::string ten = "Windows 10";
  const auto at = registryName.find(ten);
  // Server editions name themselves by year and are left as they are.
  if (build >= kFirstWindows11Build && at != std::string::npos) registryName.replace(at, ten.size(), "Windows 11");
  return registryName;
}

}  // namespace senscope::windows_monitor
