#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include <node_api.h>

namespace senscope {

class WaitingRequest;

// The list of one instance's requests that wait for an init of it to
// succeed. They are held here, not on the pool, so any number can wait while
// the pool stays free. JavaScript thread only.
//
// A held request is owned here, and its reference to the instance is weak
// while it is held: an instance that nothing else reaches can never be
// initialised again, so it may be collected, and its held requests are then
// freed without settling. So are they at environment teardown.
class WaitList {
 public:
  WaitList(napi_env env, const std::atomic<bool>& inited);
  ~WaitList();
  WaitList(const WaitList&) = delete;
  WaitList& operator=(const WaitList&) = delete;

  // Takes the request over. When the instance is initialised it is queued at
  // once and the host owns it until it completes; otherwise it is held until
  // resume(). If it can be neither, it is freed and the error thrown.
  void startOrHold(std::unique_ptr<WaitingRequest> request);
  // After an init succeeded: queues every held request, in the order they
  // came. One the host refuses (its environment is going away) is freed.
  void resume();
  // Frees every held request without settling it.
  void drop();

  std::size_t size() const { return held_.size(); }

 private:
  void hold(std::unique_ptr<WaitingRequest> request);
  static void dropAtTeardown(void* self);
  void watchTeardown(bool watch);

  napi_env env_;
  const std::atomic<bool>& inited_;
  std::vector<std::unique_ptr<WaitingRequest>> held_;
  bool watchingTeardown_ = false;
};

}  // namespace senscope
