#include "wait_list.h"

#include <utility>

#include <napi.h>

#include "request_workers.h"

namespace senscope {

WaitList::WaitList(napi_env env, const std::atomic<bool>& inited) : env_(env), inited_(inited) {}

WaitList::~WaitList() {
  watchTeardown(false);
}

void WaitList::startOrHold(std::unique_ptr<WaitingRequest> request) {
  if (inited_.load(std::memory_order_acquire)) {
    WaitingRequest::start(std::move(request));
    return;
  }
  hold(std::move(request));
}

void WaitList::hold(std::unique_ptr<WaitingRequest> request) {
  if (!watchingTeardown_) watchTeardown(true);
  held_.push_back(std::move(request));
  try {
    held_.back()->instance.Unref();
  } catch (...) {
    held_.pop_back();
    throw;
  }
}

void WaitList::resume() {
  std::vector<std::unique_ptr<WaitingRequest>> ready = std::exchange(held_, {});
  watchTeardown(false);
  for (std::unique_ptr<WaitingRequest>& request : ready) {
    try {
      request->instance.Ref();
      WaitingRequest::start(std::move(request));
    } catch (const Napi::Error&) {
      // Either fails only when the environment is going away; the request
      // can never run, and is freed.
    }
  }
}

void WaitList::drop() {
  std::vector<std::unique_ptr<WaitingRequest>> dropped = std::exchange(held_, {});
  watchTeardown(false);
}

void WaitList::dropAtTeardown(void* self) {
  auto* list = static_cast<WaitList*>(self);
  list->watchingTeardown_ = false;  // the host has removed the hook
  list->drop();
}

void WaitList::watchTeardown(bool watch) {
  if (watch == watchingTeardown_) return;
  if (watch) {
    if (napi_add_env_cleanup_hook(env_, &WaitList::dropAtTeardown, this) != napi_ok) {
      throw Napi::Error::New(Napi::Env(env_));
    }
  } else {
    napi_remove_env_cleanup_hook(env_, &WaitList::dropAtTeardown, this);
  }
  watchingTeardown_ = watch;
}

}  // namespace senscope
