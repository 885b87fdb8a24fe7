// The seven entries of the monitoring library contract, exported as
// ordinal_N. Opening scans the devices under the root folder; every other
// entry works on the device list in use. No exception leaves an entry, and
// every entry is harmless on a closed library.
//
// A status pass begins with GetDeviceCount (a quarter second after the
// histories of loads and rates began, at the earliest): the thread that calls it keeps
// the list it counted, and its refreshes, names and readings answer from that
// list until its next count, so one pass sees one count and one set of names
// while rescans replace the list in use. Names and readings of that list are
// answered without the lock (its list keeps the devices alive), and reading
// calls for an index past every device's readings of that kind at once.
// Every open and close drops the lists of all threads, so no pool thread
// keeps a closed root's devices, and with them its descriptor.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

#include "clock.h"
#include "monitor_common/utf8_text.h"
#include "open_state.h"
#include "pass_lists.h"
#include "pass_sources.h"
#include "reading_record.h"
#include "text_parsing.h"

#define MONITOR_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

using senscope::ReadingRecord;
using namespace senscope::linux_monitor;
using senscope::monitor_common::copyText;

// Open and close replace the state while no other entry is inside it. The
// state is never destroyed at process exit: pool threads may still be inside
// an entry then, and the rescan thread inside a scan.
std::shared_mutex stateLock;
std::unique_ptr<OpenState>& state = *new std::unique_ptr<OpenState>();
// At process exit the library's own threads stop, so that none opens a
// file while the host closes its own descriptors; the state itself stays.
struct StopThreadsAtExit {
  ~StopThreadsAtExit() {
    std::unique_lock<std::shared_mutex> alone(stateLock, std::try_to_lock);
    if (alone.owns_lock() && state) state->stopThreads();
  }
} stopThreadsAtExit;

// The list each thread's pass counted; every open and close drops them all.
// Never destroyed, as the state is not.
PassLists& passLists = *new PassLists();

// Device `index` of the list this thread's pass counted, or else of the list
// in use, which `holder` then keeps. Called inside the shared section.
Device* deviceOfThisPass(std::int32_t index, std::shared_ptr<const Registry>& holder) {
  if (!state) return nullptr;
  if (const Registry* list = passLists.find()) return list->device(index);
  holder = state->devices();
  return holder ? holder->device(index) : nullptr;
}

// Ends the open state, if any, and every thread's list of its devices.
// Under the lock held alone.
void closeState() {
  passLists.newGeneration();
  state.reset();
}

// A reading the devices may have: from this thread's list without the lock,
// or else inside the shared section. Apart from the entry, so that the calls
// answered at once stay a few instructions.
__attribute__((noinline)) std::int32_t readingOfThisPass(std::int32_t kind, std::int32_t device,
                                                          std::int32_t index, ReadingRecord& record) {
  const std::optional<bool> read = passLists.borrow([&](const Registry* list) -> std::optional<bool> {
    const Device* d = list ? list->device(device) : nullptr;
    if (!d) return std::nullopt;
    return d->reading(kind, index, record);
  });
  if (read) return *read ? 1 : 0;
  std::shared_lock<std::shared_mutex> inside(stateLock);
  std::shared_ptr<const Registry> holder;
  const Device* d = deviceOfThisPass(device, holder);
  return d && d->reading(kind, index, record) ? 1 : 0;
}

}  // namespace

// The flags select nothing: every source the machine has is read.
MONITOR_ENTRY std::int32_t ordinal_564(std::uint32_t /*flags*/) {
  try {
    RootFolder root = RootFolder::fromEnvironment();
    std::unique_lock<std::shared_mutex> alone(stateLock);
    closeState();
    if (!root.isFolder()) return 1;
    state = std::make_unique<OpenState>(std::move(root));
    return 0;
  } catch (...) {
    return 2;
  }
}

MONITOR_ENTRY void ordinal_712() {
  std::unique_lock<std::shared_mutex> alone(stateLock);
  closeState();
}

MONITOR_ENTRY void ordinal_945(char* area, std::int32_t* size) {
  if (!size) return;
  std::shared_lock<std::shared_mutex> inside(stateLock);
  const std::shared_ptr<const Registry> devices = state ? state->devices() : nullptr;
  const std::string_view text = devices ? std::string_view(devices->details()) : std::string_view("");
  if (!area) {
    *size = text.empty() ? 0 : static_cast<std::int32_t>(text.size() + 1);
    return;
  }
  if (*size > 0) copyText(area, static_cast<std::size_t>(*size), text);
}

MONITOR_ENTRY std::int32_t ordinal_397() {
  try {
    // A pass right after the histories of loads and rates began waits until
    // they span the shortest window, outside the lock: a close goes ahead.
    double firstPassAt = 0;
    {
      std::shared_lock<std::shared_mutex> inside(stateLock);
      if (state) firstPassAt = state->firstPassAt();
    }
    if (const double wait = firstPassAt - monotonicSeconds(); wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    std::shared_lock<std::shared_mutex> inside(stateLock);
    if (!state) return 0;
    beginPass(monotonicSeconds());
    std::shared_ptr<const Registry> devices = state->devices();
    const std::int32_t count = devices ? devices->count() : 0;
    passLists.keep(std::move(devices));
    return count;
  } catch (...) {
    return 0;
  }
}

MONITOR_ENTRY void ordinal_268(std::int32_t device) {
  try {
    std::shared_lock<std::shared_mutex> inside(stateLock);
    std::shared_ptr<const Registry> holder;
    if (Device* d = deviceOfThisPass(device, holder)) d->refresh();
  } catch (...) {
    // A refresh that ran out of memory leaves the last values in place.
  }
}

MONITOR_ENTRY void ordinal_538(std::int32_t device, char* area, std::int32_t size) {
  if (!area || size <= 0) return;
  const bool named = passLists.borrow([&](const Registry* list) {
    const Device* d = list ? list->device(device) : nullptr;
    if (d) copyText(area, static_cast<std::size_t>(size), d->name());
    return d != nullptr;
  });
  if (named) return;
  std::shared_lock<std::shared_mutex> inside(stateLock);
  std::shared_ptr<const Registry> holder;
  const Device* d = deviceOfThisPass(device, holder);
  // No device (a closed library, an index out of range): the empty name.
  copyText(area, static_cast<std::size_t>(size), d ? std::string_view(d->name()) : std::string_view(""));
}

MONITOR_ENTRY std::int32_t ordinal_871(std::int32_t kind, std::int32_t device, std::int32_t index,
                                       ReadingRecord* record) {
  if (!record) return 0;
  // A pass makes 4,096 of these calls per device, nearly all for a reading
  // the device does not have: most are answered at once, the rest take no lock.
  if (!Device::anyMayHave(kind, index)) return 0;
  return readingOfThisPass(kind, device, index, *record);
}
