#pragma once

#include <napi.h>

namespace senscope {

// Queues pool work that runs the library's queued jobs, opens and closes
// alike (see MonitorLibrary::runQueued), for a job that no request waits
// for: the release a deInit queues. Its async resource is named
// "LibraryJobs". The work frees itself when complete. Throws when the
// host refuses it.
void queueLibraryJobs(Napi::Env env);

}  // namespace senscope
