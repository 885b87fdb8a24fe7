// POSIX loader: "lib/Telvano64.so" opened by its relative path, so it resolves
// against the current directory as the Windows loader would for that path. The
// entry point with ordinal N is the exported symbol "ordinal_N".
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <string>

namespace senscope::platform {

LibraryHandle loadMonitorLibrary() {
  return dlopen("lib/Telvano64.so", RTLD_NOW | RTLD_LOCAL);
}

EntryPoint findEntryPoint(LibraryHandle library, std::uint16_t ordinal) {
  const std::string symbol = "ordinal_" + std::to_string(ordinal);
  return reinterpret_cast<EntryPoint>(dlsym(library, symbol.c_str()));
}

}  // namespace senscope::platform
