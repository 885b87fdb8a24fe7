// Module registration: getBuffer under the module name "buffer".
#include "module_init.h"
#include "static_module.h"

namespace {
const StaticModuleRegistration<memlens::InitModule> registration("buffer", __FILE__);
}  // namespace
