#pragma once

#include <napi.h>

namespace senscope {

// Fills the exports of one environment. The shipped addon defines it in
// exports.cc; a test build links its own definition.
Napi::Object InitModule(Napi::Env env, Napi::Object exports);

}  // namespace senscope
