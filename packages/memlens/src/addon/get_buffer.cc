// getBuffer(address, length): a Buffer over native memory of this process,
// viewed in place where the host allows external buffers and copied during the
// call where it does not. The memory is the caller's: nothing here reads,
// checks, owns or frees it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module_init.h"

// With this defined, node-addon-api's NewOrCopy never tries an external buffer
// and every result would be a copy.
#ifdef NODE_API_NO_EXTERNAL_BUFFERS_ALLOWED
#error "memlens views memory in place; build it with external buffers allowed"
#endif

namespace memlens {
namespace {

// The largest integer a Number holds exactly, 2^53 - 1: no Buffer is longer.
constexpr int64_t kMaxSafeInteger = (int64_t{1} << 53) - 1;

// Where the user half of the address space ends: no mapping of this process
// lies at or beyond it. x64 Linux and Windows give user space the lower
// 128 TiB (Linux hands out addresses above that only to a program that asks
// for them with five-level paging); arm64, 256 TiB. Elsewhere the limit is
// the largest address a Number holds exactly.
#if defined(__x86_64__) || defined(_M_X64)
constexpr uint64_t kUserSpaceEnd = uint64_t{1} << 47;
constexpr const char* kUserSpaceEndText = "2^47";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr uint64_t kUserSpaceEnd = uint64_t{1} << 48;
constexpr const char* kUserSpaceEndText = "2^48";
#else
constexpr uint64_t kUserSpaceEnd = uint64_t{1} << 53;
constexpr const char* kUserSpaceEndText = "2^53";
#endif

Napi::Error RangeErrorWithCode(Napi::Env env, const char* code, const std::string& message) {
  Napi::Error error = Napi::RangeError::New(env, message);
  error.Set("code", Napi::String::New(env, code));
  return error;
}

// A Number in a message: integers below 2^63 in full, others in the
// shortest form that reads back as the same double.
std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == std::trunc(value) && std::fabs(value) < 9.2e18) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[32];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

Napi::Error TooLarge(Napi::Env env, double length) {
  return RangeErrorWithCode(env, "ERR_BUFFER_TOO_LARGE",
                            "getBuffer: length " + NumberText(length) +
                                " is more than the largest Buffer this host can create");
}

// An integer Number 0 or more (-0 among them): what an address and a length
// must be.
bool IsWholeNumber(double value) {
  return std::isfinite(value) && value >= 0 && value == std::trunc(value);
}

bool IsLengthRefusal(Napi::Env env, Napi::Value error) {
  if (!error.IsObject()) return false;
  Napi::Value code = error.As<Napi::Object>().Get("code");
  if (code.IsString() && code.As<Napi::String>().Utf8Value() == "ERR_BUFFER_TOO_LARGE") return true;
  return error.As<Napi::Object>().InstanceOf(env.Global().Get("RangeError").As<Napi::Function>());
}

Napi::Value GetBuffer(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();

  // No coercion: anything but a Number makes the conversion fail and the call
  // throw, and the length is not looked at when the address failed.
  const double addressNumber = info[0].As<Napi::Number>().DoubleValue();
  const double lengthNumber = info[1].As<Napi::Number>().DoubleValue();

  // An address is a whole number of bytes from 0 on. Anything else (a
  // negative number, a fraction, NaN, an infinity) would be converted into
  // some other address, and a view or copy of that one faults.
  if (!IsWholeNumber(addressNumber)) {
    throw RangeErrorWithCode(env, "ERR_OUT_OF_RANGE",
                             "getBuffer: address must be an integer, 0 or more, got " +
                                 NumberText(addressNumber));
  }
  // So is a length, checked here and not left to the host: Node-API's integer
  // conversion would make NaN, an infinity or a fraction some other length
  // without a word (0, or the fraction cut off), and a negative length would
  // wrap to a byte count that some hosts abort the process for instead of
  // refusing. -0 is 0. Checked before the null address, so that every length
  // of the wrong form gives this one error, whatever the address.
  if (!IsWholeNumber(lengthNumber)) {
    throw RangeErrorWithCode(env, "ERR_OUT_OF_RANGE",
                             "getBuffer: length must be an integer, 0 or more, got " +
                                 NumberText(lengthNumber));
  }
  // Longer than any Buffer or than the whole user address space: no mapping
  // is that long. Every double from 2^53 on is an integer, so this also keeps
  // the cast below in range.
  if (lengthNumber > static_cast<double>(kMaxSafeInteger) ||
      lengthNumber > static_cast<double>(kUserSpaceEnd)) {
    throw TooLarge(env, lengthNumber);
  }
  const auto length = static_cast<uint64_t>(lengthNumber);

  // Large integers beyond the user space are refused below, before this cast
  // could overflow.
  const uint64_t address =
      addressNumber < static_cast<double>(kUserSpaceEnd) ? static_cast<uint64_t>(addressNumber)
                                                         : kUserSpaceEnd;

  // A null address with bytes behind it would fault on the first access, which
  // may come long after this call.
  if (addressNumber == 0 && length != 0) {
    throw Napi::RangeError::New(env, "getBuffer: address is 0 (null) but length is not 0");
  }

  // Both terms are below 2^53 here, so the sum cannot wrap.
  if (addressNumber >= static_cast<double>(kUserSpaceEnd) || address + length > kUserSpaceEnd) {
    throw RangeErrorWithCode(env, "ERR_OUT_OF_RANGE",
                             "getBuffer: " + std::to_string(length) + " bytes from address " +
                                 NumberText(addressNumber) +
                                 " reach beyond the user address space, which ends at " +
                                 kUserSpaceEndText);
  }

  auto* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
  const auto byteCount = static_cast<size_t>(length);

  // An external buffer with no finaliser; on napi_no_external_buffers_allowed a
  // copy made now; any other failure throws without trying a copy. Hosts word
  // their refusal of a length beyond their largest Buffer differently (Node
  // throws an Error with code ERR_BUFFER_TOO_LARGE, Bun's copy path a
  // RangeError "Out of memory" with no code), so either becomes the same
  // error everywhere.
  try {
    return Napi::Buffer<uint8_t>::NewOrCopy(env, data, byteCount);
  } catch (const Napi::Error& error) {
    if (IsLengthRefusal(env, error.Value())) throw TooLarge(env, lengthNumber);
    throw;
  }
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
