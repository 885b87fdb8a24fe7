#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include <node_api.h>

namespace senscope {

class WaitingRequest;

// The requests of one instance that wait for an init of it to succeed. They
// are held here, not on the pool, so any number can wait while the pool
// stays free. JavaScript thread only.
//
// Held requests are owned here. At environment teardown, or when the
// instance goes, they are freed without settling: no init can resume them.
class WaitingRequests {
 public:
  WaitingRequests(napi_env env, const std::atomic<bool>& inited);
  ~WaitingRequests();
  WaitingRequests(const WaitingRequests&) = delete;
  WaitingRequests& operator=(const WaitingRequests&) = delete;

  // Takes the request over. When the instance is initialised it is queued at
  // once and the host owns it until it completes; otherwise it is held until
  // resume(). If it can be neither, it is freed and the error thrown.
  void WaitForInit(std::unique_ptr<WaitingRequest> request);
  // After an init succeeded: queues every held request, in the order they
  // came. One the host refuses (its environment is going away) is freed.
  void resume();
  // Frees every held request without settling it.
  void drop();

  std::size_t size() const { return held_.size(); }

 private:
  static void dropAtTeardown(void* self);
  void watchTeardown(bool watch);

  napi_env env_;
  const std::atomic<bool>& inited_;
  std::vector<std::unique_ptr<WaitingRequest>> held_;
  bool watchingTeardown_ = false;
};

}  // namespace senscope
