#pragma once

#include <napi.h>

// Defines the module's registration entry point (napi_register_module_v1,
// exported by name, and the Node-API version it asks for), which fills the
// exports of each environment that loads the module through Init. A
// Napi::Error thrown there becomes the pending exception, so the host's
// loading of the module throws it.
//
// An exported entry point, rather than napi_module_register from a static
// initialiser, is what every host handles alike: Bun, for one, adds an
// enumerable "exports" property to the exports object of a module that
// registers itself.
//
//   NODE_ADDON_MODULE(InitModule)
#define NODE_ADDON_MODULE(Init)                  \
  NAPI_MODULE_INIT() {                           \
    return Napi::RegisterModule(env, exports, Init); \
  }
