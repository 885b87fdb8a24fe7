#pragma once

#include <cstdint>

// Loading the monitoring library at run time, the one thing the sensor addon
// needs from the system loader. Each platform has its own file.
namespace senscope::platform {

using LibraryHandle = void*;
// A generic function pointer; callers cast it to the entry's real signature.
using EntryPoint = void (*)();

// Loads the monitoring library from its fixed relative path, resolved by the
// system loader's own search rules. Returns null when it cannot be loaded.
// Each call adds a load of the module; nothing ever unloads it.
LibraryHandle loadMonitorLibrary();

// The entry point with the given ordinal, or null when the library lacks it.
EntryPoint findEntryPoint(LibraryHandle library, std::uint16_t ordinal);

}  // namespace senscope::platform
