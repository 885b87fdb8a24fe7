// getBuffer(address, length): a Buffer over native memory of this process,
// viewed in place where the host allows external buffers and copied during the
// call where it does not. The memory is the caller's: nothing here reads,
// checks, owns or frees it.
#include <cstdint>

#include "module_init.h"

// With this defined, node-addon-api's NewOrCopy never tries an external buffer
// and every result would be a copy.
#ifdef NODE_API_NO_EXTERNAL_BUFFERS_ALLOWED
#error "memlens views memory in place; build it with external buffers allowed"
#endif

namespace memlens {
namespace {

Napi::Value GetBuffer(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();

  // No coercion: anything but a Number makes napi_get_value_int64 fail and the
  // call throw, and the length is not looked at when the address failed.
  const int64_t address = info[0].As<Napi::Number>().Int64Value();
  const int64_t length = info[1].As<Napi::Number>().Int64Value();

  // A null address with bytes behind it would fault on the first access, which
  // may come long after this call. NaN and infinities convert to 0 as well.
  if (address == 0 && length != 0) {
    throw Napi::RangeError::New(env, "getBuffer: address is 0 (null) but length is not 0");
  }

  // A negative length goes on as the unsigned count it wraps to, far beyond
  // any buffer the host can create, so the host refuses it and the call throws.
  auto* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
  const auto byteCount = static_cast<size_t>(length);

  // An external buffer with no finaliser; on napi_no_external_buffers_allowed a
  // copy made now; any other failure throws without trying a copy.
  return Napi::Buffer<uint8_t>::NewOrCopy(env, data, byteCount);
}

}  // namespace

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  // Unnamed, with no data of ours. Setting it under a key string is ordinary
  // property assignment, so the property is writable, enumerable and
  // configurable.
  Napi::Function getBuffer = Napi::Function::New(env, GetBuffer);
  exports.Set(Napi::String::New(env, "getBuffer"), getBuffer);
  return exports;
}

}  // namespace memlens
