#include "module_init.h"
#include "sensor_monitor.h"

namespace senscope {

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  SensorMonitor::Export(env, exports);
  return exports;
}

}  // namespace senscope
