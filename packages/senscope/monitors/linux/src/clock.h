#pragma once
// The clock that rates are measured by: the uptime of the machine whose files
// are read (/proc/uptime under the root), so that a copied or fake tree
// brings its own time along with its counters.
#include <optional>

#include "proc_parsers.h"
#include "root_folder.h"

namespace senscope::linux_monitor {

inline std::optional<double> uptimeSeconds(const RootFolder& root) {
  const std::optional<std::string> text = root.read("proc/uptime");
  return text ? parseUptime(*text) : std::nullopt;
}

}  // namespace senscope::linux_monitor
