#pragma once
// What a virtual network adapter is, for the details text: Hyper-V's
// vEthernet, a VPN or tunnel, a packet-capture loopback; nothing for a
// hardware adapter. Names stay the system's aliases.
#include <string>

#include "system_source.h"

namespace senscope::windows_monitor {

std::string adapterKind(const InterfaceRow& row);

}  // namespace senscope::windows_monitor
