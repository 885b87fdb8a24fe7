// Windows loader: LoadLibraryA on the relative path, entry points looked up
// by ordinal alone.
#include "platform/dynamic_library.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace senscope::platform {

LibraryHandle loadMonitorLibrary() {
  HMODULE module = LoadLibraryA("lib/Telvano64.dll");
  if (module == nullptr || module == reinterpret_cast<HMODULE>(INVALID_HANDLE_VALUE)) {
    return nullptr;
  }
  return module;
}

EntryPoint findEntryPoint(LibraryHandle library, std::uint16_t ordinal) {
  FARPROC entry = GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(ordinal));
  return reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(entry));
}

}  // namespace senscope::platform
