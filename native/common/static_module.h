#pragma once

#include <napi.h>

// Registers a Node-API module from the library's one static initialiser,
// when the host loads it; the library exports no registration entry point
// of its own. Each environment that loads the module then gets its exports
// filled by Init. A Napi::Error thrown there becomes the pending exception,
// so the host's loading of the module throws it.
//
//   const StaticModuleRegistration<InitModule> registration("name", __FILE__);
template <Napi::Object (*Init)(Napi::Env, Napi::Object)>
class StaticModuleRegistration {
 public:
  StaticModuleRegistration(const char* moduleName, const char* fileName) {
    record_.nm_filename = fileName;
    record_.nm_modname = moduleName;
    napi_module_register(&record_);
  }
  StaticModuleRegistration(const StaticModuleRegistration&) = delete;
  StaticModuleRegistration& operator=(const StaticModuleRegistration&) = delete;

 private:
  static napi_value registerModule(napi_env env, napi_value exports) {
    return Napi::RegisterModule(env, exports, Init);
  }

  // The host keeps a pointer to the record for the life of the process.
  napi_module record_ = {
      NAPI_MODULE_VERSION, 0, nullptr, registerModule, nullptr, nullptr,
      {nullptr, nullptr, nullptr, nullptr},
  };
};
