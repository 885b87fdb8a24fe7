#include "private_symbol.h"

namespace senscope {

namespace {
constexpr const char* kHeldAs = "symbol";
}  // namespace

PrivateSymbol::PrivateSymbol(Napi::Env env, const char* description) : env_(env) {
  Napi::Object holder = Napi::Object::New(env);
  Napi::Symbol symbol = Napi::Symbol::New(env, description);
  const napi_property_descriptor descriptor = {kHeldAs, nullptr, nullptr, nullptr,
                                               nullptr, symbol, napi_default, nullptr};
  NAPI_THROW_IF_FAILED_VOID(env, napi_define_properties(env, holder, 1, &descriptor));
  holder_ = Napi::Persistent(holder);
}

Napi::Symbol PrivateSymbol::value() const {
  napi_value symbol = nullptr;
  NAPI_THROW_IF_FAILED(env_, napi_get_named_property(env_, holder_.Value(), kHeldAs, &symbol),
                       Napi::Symbol());
  return Napi::Symbol(env_, symbol);
}

}  // namespace senscope
