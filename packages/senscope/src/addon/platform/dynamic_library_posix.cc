// POSIX loader: "lib/Telvano64.so" opened by its relative path, so it resolves
// against the current directory as the Windows loader would for that path. The
// entry point with ordinal N is the exported symbol "ordinal_N".
#include "platform/dynamic_library.h"
#include "platform/library_path.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace senscope::platform {

LibraryHandle loadMonitorLibrary() {
  return dlopen("lib/Telvano64.so", RTLD_NOW | RTLD_LOCAL);
}

// dlopen takes a path with a slash as a path, never through the search
// order, and the path given here is absolute.
LibraryHandle loadMonitorLibrary(const NativePath& file) {
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

NativePath absoluteLibraryPath(const Napi::String& named) {
  Napi::Env env = named.Env();
  std::string path = named.Utf8Value();
  checkLibraryOption(env, path);
  if (path.front() == '/') return path;
  std::vector<char> folder(256);
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) {
      throw Napi::Error::New(env, std::string("cannot make the library path absolute: the current "
                                              "directory cannot be read (") +
                                      std::strerror(errno) + ")");
    }
    folder.resize(folder.size() * 2);
  }
  std::string absolute(folder.data());
  if (absolute.empty() || absolute.back() != '/') absolute += '/';
  return absolute + path;
}

EntryPoint findEntryPoint(LibraryHandle library, std::uint16_t ordinal) {
  const std::string symbol = "ordinal_" + std::to_string(ordinal);
  return reinterpret_cast<EntryPoint>(dlsym(library, symbol.c_str()));
}

}  // namespace senscope::platform
