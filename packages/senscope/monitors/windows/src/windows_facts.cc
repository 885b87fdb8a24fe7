// The Windows version (RtlGetVersion, which does not lie to programs without
// a manifest, and the product name from the registry) and the processor's
// model name.
#include <string>

#include "product_name.h"
#include "windows_readers.h"

namespace senscope::windows_monitor {

namespace {

std::string registryText(const wchar_t* key, const wchar_t* value) {
  wchar_t text[256];
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return {};
  text[sizeof text / sizeof text[0] - 1] = L'\0';
  return utf8(text);
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

SystemFacts readFacts(const SystemFunctions& functions) {
  SystemFacts facts;
  VersionInformation version{};
  version.size = sizeof version;
  if (functions.rtlGetVersion && functions.rtlGetVersion(&version) == 0) {
    facts.windowsVersion = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                           std::to_string(version.build);
  }
  const wchar_t* currentVersion = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  std::string product = productName(registryText(currentVersion, L"ProductName"), version.build);
  const std::string release = registryText(currentVersion, L"DisplayVersion");
  if (!release.empty()) product += (product.empty() ? "" : " ") + release;
  if (!product.empty()) facts.windowsVersion += (facts.windowsVersion.empty() ? "" : " ") + ("(" + product + ")");
  // Processor names are padded with blanks.
  facts.processorName = trimmed(registryText(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                             L"ProcessorNameString"));
  return facts;
}

}  // namespace senscope::windows_monitor
