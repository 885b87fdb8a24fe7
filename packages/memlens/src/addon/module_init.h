#pragma once

#include <napi.h>

namespace memlens {

// Fills the exports of one environment with its own getBuffer function.
Napi::Object InitModule(Napi::Env env, Napi::Object exports);

}  // namespace memlens
