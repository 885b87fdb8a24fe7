// The seven entries of the monitoring library contract, exported as
// ordinal_N. Opening finds the devices under the root folder; every other
// entry works on what open found. No exception leaves an entry.
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "reading_record.h"
#include "sources.h"
#include "text_parsing.h"

#define MONITOR_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

using senscope::ReadingRecord;
using namespace senscope::linux_monitor;

struct OpenMonitorState {
  std::unique_ptr<Registry> registry;
  std::string details;
};

// Open and close replace the state while no other entry is inside it.
std::shared_mutex stateLock;
std::unique_ptr<OpenMonitorState> state;

}  // namespace

// The flags select nothing: every source the machine has is read.
MONITOR_ENTRY std::int32_t ordinal_564(std::uint32_t /*flags*/) {
  try {
    const RootFolder root = RootFolder::fromEnvironment();
    std::unique_lock<std::shared_mutex> alone(stateLock);
    state.reset();
    if (!root.isFolder()) return 1;
    auto opened = std::make_unique<OpenMonitorState>();
    opened->registry = openRegistry(root);
    opened->details = opened->registry->details(root.folder());
    state = std::move(opened);
    return 0;
  } catch (...) {
    return 2;
  }
}

MONITOR_ENTRY void ordinal_712() {
  std::unique_lock<std::shared_mutex> alone(stateLock);
  state.reset();
}

MONITOR_ENTRY void ordinal_945(char* area, std::int32_t* size) {
  if (!size) return;
  std::shared_lock<std::shared_mutex> inside(stateLock);
  static const std::string none;
  const std::string& text = state ? state->details : none;
  if (!area) {
    *size = text.empty() ? 0 : static_cast<std::int32_t>(text.size() + 1);
    return;
  }
  if (*size <= 0) return;
  const std::string_view clipped = clipUtf8(text, static_cast<std::size_t>(*size) - 1);
  std::memcpy(area, clipped.data(), clipped.size());
  area[clipped.size()] = '\0';
}

MONITOR_ENTRY std::int32_t ordinal_397() {
  std::shared_lock<std::shared_mutex> inside(stateLock);
  return state ? state->registry->count() : 0;
}

MONITOR_ENTRY void ordinal_268(std::int32_t device) {
  try {
    std::shared_lock<std::shared_mutex> inside(stateLock);
    if (Device* d = state ? state->registry->device(device) : nullptr) d->refresh();
  } catch (...) {
    // A refresh that ran out of memory leaves the last values in place.
  }
}

MONITOR_ENTRY void ordinal_538(std::int32_t device, char* area, std::int32_t size) {
  if (!area || size <= 0) return;
  std::shared_lock<std::shared_mutex> inside(stateLock);
  const Device* d = state ? state->registry->device(device) : nullptr;
  // No device (a closed library, an index out of range): the empty name.
  const std::string_view name = d ? clipUtf8(d->name(), static_cast<std::size_t>(size) - 1) : std::string_view("");
  std::memcpy(area, name.data(), name.size());
  area[name.size()] = '\0';
}

MONITOR_ENTRY std::int32_t ordinal_871(std::int32_t kind, std::int32_t device, std::int32_t index,
                                       ReadingRecord* record) {
  if (!record) return 0;
  std::shared_lock<std::shared_mutex> inside(stateLock);
  const Device* d = state ? state->registry->device(device) : nullptr;
  return d && d->reading(kind, index, *record) ? 1 : 0;
}
