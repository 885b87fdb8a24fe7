#include "waiting_requests.h"

#include <utility>

#include <napi.h>

#include "request_workers.h"

namespace senscope {

WaitingRequests::WaitingRequests(napi_env env, const std::atomic<bool>& inited)
    : env_(env), inited_(inited) {}

WaitingRequests::~WaitingRequests() {
  watchTeardown(false);
}

void WaitingRequests::WaitForInit(std::unique_ptr<WaitingRequest> request) {
  if (inited_.load(std::memory_order_acquire)) {
    WaitingRequest::start(std::move(request));
    return;
  }
  if (!watchingTeardown_) watchTeardown(true);
  held_.push_back(std::move(request));
  try {
    held_.back()->becomeHeld();
  } catch (...) {
    held_.pop_back();
    throw;
  }
}

void WaitingRequests::resume() {
  std::vector<std::unique_ptr<WaitingRequest>> ready = std::exchange(held_, {});
  watchTeardown(false);
  for (std::unique_ptr<WaitingRequest>& request : ready) {
    try {
      WaitingRequest::start(std::move(request));
    } catch (const Napi::Error&) {
      // Queueing fails only when the environment is going away; the request
      // can never run, and start() has freed it.
    }
  }
}

void WaitingRequests::drop() {
  std::vector<std::unique_ptr<WaitingRequest>> dropped = std::exchange(held_, {});
  watchTeardown(false);
}

void WaitingRequests::dropAtTeardown(void* self) {
  auto* waiting = static_cast<WaitingRequests*>(self);
  waiting->watchingTeardown_ = false;  // the host has removed the hook
  waiting->drop();
}

void WaitingRequests::watchTeardown(bool watch) {
  if (watch == watchingTeardown_) return;
  if (watch) {
    if (napi_add_env_cleanup_hook(env_, &WaitingRequests::dropAtTeardown, this) != napi_ok) {
      throw Napi::Error::New(Napi::Env(env_));
    }
  } else {
    napi_remove_env_cleanup_hook(env_, &WaitingRequests::dropAtTeardown, this);
  }
  watchingTeardown_ = watch;
}

}  // namespace senscope
