#include "adapter_kind.h"

#include <algorithm>
#include <cctype>

namespace senscope::windows_monitor {

namespace {

// Interface types of the IANA ifType list.
constexpr std::uint32_t kPpp = 23;
constexpr std::uint32_t kPropVirtual = 53;
constexpr std::uint32_t kTunnel = 131;

bool mentions(const std::string& text, const char* word) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(word) != std::string::npos;
}

}  // namespace

std::string adapterKind(const InterfaceRow& row) {
  const std::string& d = row.description;
  if (mentions(d, "hyper-v")) return "Hyper-V virtual adapter";
  if (mentions(d, "npcap loopback") || mentions(d, "packet capture")) return "packet-capture loopback";
  if (row.type == kPpp || row.type == kTunnel || mentions(d, "vpn") || mentions(d, "tap-windows") ||
      mentions(d, "wireguard") || mentions(d, "wintun")) {
    return "VPN or tunnel";
  }
  if (!row.hardware || row.type == kPropVirtual) return "virtual adapter";
  return {};
}

}  // namespace senscope::windows_monitor
