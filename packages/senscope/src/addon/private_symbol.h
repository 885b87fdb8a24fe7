#pragma once

#include <napi.h>

namespace senscope {

// A symbol that no JavaScript code is handed, for an own-property key that
// no script can name, so no accessor can be defined for it anywhere. It is
// kept as a data property of a holder object that is never handed out
// either, so reading it back runs nothing. JavaScript thread only.
class PrivateSymbol {
 public:
  PrivateSymbol(Napi::Env env, const char* description);

  Napi::Symbol value() const;

 private:
  napi_env env_;
  Napi::ObjectReference holder_;
};

}  // namespace senscope
