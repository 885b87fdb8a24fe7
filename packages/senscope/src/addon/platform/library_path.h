#pragma once

#include <napi.h>

#include "platform/dynamic_library.h"

namespace senscope::platform {

// JavaScript thread: the library file a script named, made absolute against
// the current directory now. Throws a TypeError for an empty path or one
// with a zero character, and an Error when the current directory cannot be
// read.
NativePath absoluteLibraryPath(const Napi::String& named);

}  // namespace senscope::platform
