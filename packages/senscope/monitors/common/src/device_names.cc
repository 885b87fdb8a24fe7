#include "monitor_common/device_names.h"

#include "monitor_common/utf8_text.h"
#include "reading_record.h"
#include "status_pass_rules.h"

namespace senscope::monitor_common {

std::string DeviceNames::give(const std::string& clean) {
  std::string base = clean;
  if (base.empty()) base = "Device";
  // None of our devices is slow to read, so none may carry a screened name.
  if (status_rules::screenedOut(base)) base = "Sensors " + base;
  // Unique as the status pass reads them: within its name area, with room for a number.
  base = std::string(clipUtf8(base, senscope::kDeviceNameBytes - 16));
  std::string unique = base;
  if (names_.count(unique)) {
    int& next = nextNumber_.try_emplace(base, 2).first->second;
    do unique = base + " " + std::to_string(next++);
    while (names_.count(unique));
  }
  names_.insert(unique);
  return unique;
}

}  // namespace senscope::monitor_common
