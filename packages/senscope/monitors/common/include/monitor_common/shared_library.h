#pragma once
// A shared library loaded at run time by a path of the caller's choosing
// (dlopen on POSIX systems, LoadLibraryExW on Windows), closed with its owner.
#include <memory>
#include <string>

namespace senscope::monitor_common {

class SharedLibrary {
 public:
  // Loads the file; on failure the library is not loaded and error() says why.
  explicit SharedLibrary(const std::string& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // The address of an exported function, or null where it is not exported.
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace senscope::monitor_common
