#include "library_jobs.h"

#include <memory>

#include "monitor_library.h"

namespace senscope {

namespace {

void runQueued(napi_env, void*) {
  MonitorLibrary::process().runQueued();
}

// `item` holds the work item, which its completion frees.
void release(napi_env env, napi_status, void* item) {
  std::unique_ptr<napi_async_work> work(static_cast<napi_async_work*>(item));
  napi_delete_async_work(env, *work);
}

}  // namespace

void queueLibraryJobs(Napi::Env env) {
  napi_value name = nullptr;
  NAPI_THROW_IF_FAILED_VOID(env, napi_create_string_latin1(env, "LibraryJobs", NAPI_AUTO_LENGTH, &name));
  auto work = std::make_unique<napi_async_work>(nullptr);
  NAPI_THROW_IF_FAILED_VOID(env, napi_create_async_work(env, nullptr, name, runQueued, release,
                                                        work.get(), work.get()));
  if (napi_queue_async_work(env, *work) != napi_ok) {
    // The error first: deleting the item resets the host's last error.
    Napi::Error error = Napi::Error::New(env);
    napi_delete_async_work(env, *work);
    throw error;
  }
  work.release();  // its completion frees it
}

}  // namespace senscope
