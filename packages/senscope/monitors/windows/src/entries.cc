// The seven entries of the monitoring library contract, exported by ordinal
// only (Telvano64.def). Opening reads the system through Windows' own
// interfaces; every other entry works on what the open monitor holds. No
// exception leaves an entry.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "entry_gate.h"
#include "monitor_common/utf8_text.h"
#include "monitor.h"
#include "reading_record.h"
#include "windows_system.h"

#define MONITOR_ENTRY extern "C"

namespace {

using senscope::ReadingRecord;
using namespace senscope::windows_monitor;
using senscope::monitor_common::copyText;

// Open and close replace the monitor while no other entry is inside it. The
// counter histories outlive each monitor, so that an open keeps the windows.
// These live as long as the process and are never destroyed: a process that
// exits with the library open has ended every other thread by the time the
// DLL's statics would go, and destroying the monitor then would wait for its
// sampler thread forever.
EntryGate& gate = *new EntryGate;
HistoryStore& histories = *new HistoryStore;
std::unique_ptr<Monitor>& monitor = *new std::unique_ptr<Monitor>;

}  // namespace

// The flags select nothing: every source the system has is read.
MONITOR_ENTRY std::int32_t ordinal_564(std::uint32_t /*flags*/) {
  try {
    EntryGate::Alone alone(gate);
    monitor.reset();
    monitor = std::make_unique<Monitor>(makeWindowsSystem(), gate, histories, Sampling::kThread);
    return 0;
  } catch (...) {
    return 2;
  }
}

MONITOR_ENTRY void ordinal_712() {
  EntryGate::Alone alone(gate);
  monitor.reset();
}

MONITOR_ENTRY void ordinal_945(char* area, std::int32_t* size) {
  if (!size) return;
  try {
    EntryGate::Inside inside(gate);
    const std::string text = monitor ? monitor->details() : std::string();
    if (!area) {
      *size = text.empty() ? 0 : static_cast<std::int32_t>(text.size() + 1);
      return;
    }
    if (*size > 0) copyText(area, static_cast<std::size_t>(*size), text);
  } catch (...) {
    if (!area) *size = 0;
  }
}

MONITOR_ENTRY std::int32_t ordinal_397() {
  try {
    EntryGate::Inside inside(gate);
    return monitor ? monitor->beginPass() : 0;
  } catch (...) {
    return 0;
  }
}

MONITOR_ENTRY void ordinal_268(std::int32_t device) {
  try {
    EntryGate::Inside inside(gate);
    if (Device* d = monitor ? monitor->device(device) : nullptr) d->refresh();
  } catch (...) {
    // A refresh that failed leaves the last values in place.
  }
}

MONITOR_ENTRY void ordinal_538(std::int32_t device, char* area, std::int32_t size) {
  if (!area || size <= 0) return;
  try {
    EntryGate::Inside inside(gate);
    const Device* d = monitor ? monitor->device(device) : nullptr;
    copyText(area, static_cast<std::size_t>(size), d ? d->name() : std::string());
  } catch (...) {
    area[0] = '\0';
  }
}

MONITOR_ENTRY std::int32_t ordinal_871(std::int32_t kind, std::int32_t device, std::int32_t index,
                                       ReadingRecord* record) {
  if (!record) return 0;
  try {
    EntryGate::Inside inside(gate);
    const Device* d = monitor ? monitor->device(device) : nullptr;
    return d && d->reading(kind, index, *record) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
