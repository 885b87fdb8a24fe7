// Module registration: the class "senscope".
#include "module_init.h"
#include "static_module.h"

NODE_ADDON_MODULE(senscope::InitModule)
