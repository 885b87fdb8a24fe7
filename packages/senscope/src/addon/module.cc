// Module registration: the class "senscope" under the module name "addon".
#include "module_init.h"
#include "static_module.h"

namespace {
const StaticModuleRegistration<senscope::InitModule> registration("addon", __FILE__);
}  // namespace
