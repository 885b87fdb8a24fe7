// Module registration: getBuffer.
#include "module_init.h"
#include "static_module.h"

NODE_ADDON_MODULE(memlens::InitModule)
