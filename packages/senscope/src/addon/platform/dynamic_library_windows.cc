// Windows loader: LoadLibraryA on the relative path, or the wide-character
// loader on a named file; entry points looked up by ordinal alone.
#include "platform/dynamic_library.h"
#include "platform/library_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace senscope::platform {

namespace {

LibraryHandle handleOf(HMODULE module) {
  if (module == nullptr || module == reinterpret_cast<HMODULE>(INVALID_HANDLE_VALUE)) return nullptr;
  return module;
}

}  // namespace

LibraryHandle loadMonitorLibrary() {
  return handleOf(LoadLibraryA("lib/Telvano64.dll"));
}

// With an absolute path the loader takes that file, and the altered search
// order finds the libraries it depends on beside it.
LibraryHandle loadMonitorLibrary(const NativePath& file) {
  return handleOf(LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

// Read as UTF-16, so that a name no code page holds reaches the loader as
// it is.
NativePath absoluteLibraryPath(const Napi::String& named) {
  Napi::Env env = named.Env();
  const std::u16string text = named.Utf16Value();
  checkLibraryOption(env, text);
  const std::wstring path(text.begin(), text.end());
  std::vector<wchar_t> absolute(MAX_PATH);
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(absolute.size()),
                                          absolute.data(), nullptr);
    if (length == 0) {
      throw Napi::Error::New(env, "cannot make the library path absolute (error " +
                                      std::to_string(GetLastError()) + ")");
    }
    if (length < absolute.size()) return std::wstring(absolute.data(), length);
    absolute.resize(length + 1);
  }
}

EntryPoint findEntryPoint(LibraryHandle library, std::uint16_t ordinal) {
  FARPROC entry = GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(ordinal));
  return reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(entry));
}

}  // namespace senscope::platform
