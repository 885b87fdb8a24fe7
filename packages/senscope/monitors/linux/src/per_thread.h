#pragma once
// A value of type T for each thread, made at its first use on that thread
// and destroyed when the thread exits: a pthread key, not thread_local. A
// library opened at run time keeps its thread_local variables in blocks
// that glibc frees when a new thread takes over a finished thread's stack,
// an ordering no race detector can see; a key's value is a heap object that
// its own thread deletes. The library is linked so that it is never
// unloaded, which keeps the destructor the key calls in place.
#include <pthread.h>

#include <memory>
#include <new>

namespace senscope::linux_monitor {

template <typename T>
class PerThread {
 public:
  PerThread() : made_(::pthread_key_create(&key_, [](void* value) { delete static_cast<T*>(value); }) == 0) {}
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  // This thread's value, or nothing before its first get().
  T* find() const { return made_ ? static_cast<T*>(::pthread_getspecific(key_)) : nullptr; }

  // This thread's value, made now if there is none yet; throws when it
  // cannot be made.
  T& get() {
    if (T* value = find()) return *value;
    if (!made_) throw std::bad_alloc();
    auto value = std::make_unique<T>();
    if (::pthread_setspecific(key_, value.get()) != 0) throw std::bad_alloc();
    return *value.release();
  }

 private:
  pthread_key_t key_{};
  bool made_;
};

}  // namespace senscope::linux_monitor
