// Module registration. The record is handed to Node-API by the library's one
// static initialiser when the host loads it; each environment that loads the
// module then gets its exports filled by InitModule.
#include <node_api.h>

#include "module_init.h"

namespace {

napi_value registerModule(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, senscope::InitModule);
}

napi_module moduleRecord = {
    NAPI_MODULE_VERSION,
    0,
    __FILE__,
    registerModule,
    "addon",
    nullptr,
    {nullptr, nullptr, nullptr, nullptr},
};

struct ModuleRegistration {
  ModuleRegistration() { napi_module_register(&moduleRecord); }
};
const ModuleRegistration registration;

}  // namespace
