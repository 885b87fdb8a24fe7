#pragma once
// The seam answered by Windows itself.
#include <memory>

#include "system_source.h"

namespace senscope::windows_monitor {

std::unique_ptr<SystemSource> makeWindowsSystem();

}  // namespace senscope::windows_monitor
