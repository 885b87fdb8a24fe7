/*
 * Wraps the system's loader so that callers see one interface on Windows and POSIX. The
 * constructor loads or leaves a reason in error(), and the destructor unloads, so an address from
 * symbol() must not be used after its library object is gone.
 */
#include "monitor_common/shared_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace senscope::monitor_common {

#ifdef _WIN32
namespace {
std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  // Asks for the size first; a failed conversion gives an empty path.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}
}  // namespace

SharedLibrary::SharedLibrary(const std::string& path) {
  // A full path, and its own folder for what it needs: never the search order.
  handle_ = reinterpret_cast<void*>(
      LoadLibraryExW(widen(path).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!handle_) error_ = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
}

SharedLibrary::~SharedLibrary() {
  if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}
#else
SharedLibrary::SharedLibrary(const std::string& path) {
  // RTLD_NOW resolves every function at loading, so an unresolved one fails here with a reason
  // instead of at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror() may answer null, which a std::string cannot be made from.
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + path;
  }
}

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
  // The check matters: with glibc a null handle is RTLD_DEFAULT, which would search the whole
  // process.
  return handle_ ? dlsym(handle_, name) : nullptr;
}
#endif

}  // namespace senscope::monitor_common
