#pragma once

#include <napi.h>

#include "platform/dynamic_library.h"

namespace senscope::platform {

// JavaScript thread: the library file a script named, made absolute against
// the current directory now. Throws a TypeError for an empty path or one
// with a zero character, and an Error when the current directory cannot be
// read.
NativePath absoluteLibraryPath(const Napi::String& named);

// The checks both systems make of the named text (UTF-8 or UTF-16) before
// making it absolute.
template <typename Text>
void checkLibraryOption(Napi::Env env, const Text& text) {
  if (text.empty()) throw Napi::TypeError::New(env, "The library option must not be an empty path");
  if (text.find(typename Text::value_type{}) != Text::npos) {
    throw Napi::TypeError::New(env, "The library option must not hold a zero character");
  }
}

}  // namespace senscope::platform
