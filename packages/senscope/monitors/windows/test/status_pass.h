#pragma once
// One status pass as the addon makes it, over a monitor of recorded answers.
#include <map>
#include <string>

#include "monitor.h"

namespace senscope::windows_monitor {

using Readings = std::map<std::string, double>;
using Document = std::map<std::string, Readings>;

// The count, then per device a refresh, its name and every kind of every index.
inline Document pass(Monitor& monitor) {
  Document document;
  const int count = monitor.beginPass();
  for (int i = 0; i < count; ++i) {
    Device* device = monitor.device(i);
    if (!device) continue;
    device->refresh();
    Readings& readings = document[device->name()];
    for (std::int32_t index = 0; index < kReadingIndices; ++index) {
      for (std::int32_t kind = 1; kind <= 8; ++kind) {
        ReadingRecord record{};
        if (device->reading(kind, index, record)) readings[record.label] = record.value;
      }
    }
  }
  return document;
}

}  // namespace senscope::windows_monitor
