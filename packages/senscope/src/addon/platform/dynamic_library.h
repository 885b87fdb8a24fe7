#pragma once

#include <cstdint>
#include <string>

// Loading the monitoring library at run time, the one thing the sensor addon
// needs from the system loader. Each platform has its own file.
namespace senscope::platform {

using LibraryHandle = void*;
// A generic function pointer; callers cast it to the entry's real signature.
using EntryPoint = void (*)();

// A file path in the form the system loader takes: UTF-16 on Windows, bytes
// elsewhere.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// Loads the monitoring library from its fixed relative path, resolved by the
// system loader's own search rules. Returns null when it cannot be loaded.
// Each call adds a load of the module; nothing ever unloads it.
LibraryHandle loadMonitorLibrary();
// Loads the library from `file`, an absolute path, and nothing else: not
// through the search order. Null when it cannot be loaded.
LibraryHandle loadMonitorLibrary(const NativePath& file);

// The entry point with the given ordinal, or null when the library lacks it.
EntryPoint findEntryPoint(LibraryHandle library, std::uint16_t ordinal);

}  // namespace senscope::platform
