#pragma once
// Devices whose readings come from sysfs files holding a number (or a word),
// scaled to the reading's unit: hwmon chips, thermal zones, power supplies.
// A reading takes one file, or several whose texts it combines (a battery's
// time to empty from its energy and power). Each file is read once per
// refresh however many readings take it. A source plans the readings of a
// device, then adds it; a plan with more readings than a device holds
// becomes several devices, "<name>", "<name> Part 2", ..., so that no
// reading is lost.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device.h"
#include "registry.h"
#include "slow_files.h"
#include "sources.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

using ParseFile = std::function<std::optional<double>(std::string_view)>;
// The texts of a reading's files, in the order it named them; nothing for a
// file that gave none this refresh.
using FileTexts = std::vector<const std::string*>;
using CombineFiles = std::function<std::optional<double>(const FileTexts&)>;

struct FileReading {
  Kind kind;
  std::string label;
  const char* unit;
  std::vector<std::string> files;
  CombineFiles combine;
};

class FileReadingsDevice : public Device {
 public:
  FileReadingsDevice(std::string name, const ScanContext& scan, std::vector<FileReading> readings);

 protected:
  void sample(Values& values) override;

 private:
  struct Source {
    std::size_t index;
    std::vector<std::size_t> files;  // into slots_
    CombineFiles combine;
  };
  std::shared_ptr<SlowFiles> slowFiles_;
  std::vector<std::shared_ptr<FileSlot>> slots_;
  std::vector<std::optional<std::string>> texts_;  // one per slot, kept for its capacity
  std::vector<Source> sources_;
  FileTexts given_;
};

// The number a file holds (its first line), divided by divisor.
std::optional<double> numberIn(const std::string* text, double divisor = 1);
// A reading whose file holds a number; value = number / divisor.
FileReading numberReading(Kind kind, std::string label, const char* unit, std::string file, double divisor);

class FileReadingsPlan {
 public:
  FileReadingsPlan(std::string name, const ScanContext& scan) : name_(std::move(name)), scan_(scan) {}

  // A reading whose file holds a number; value = number / divisor.
  void addNumber(Kind kind, const std::string& label, const char* unit, std::string file, double divisor);
  // A Yes/No reading whose file holds 0 or 1.
  void addFlag(const std::string& label, std::string file);
  void addParsed(Kind kind, const std::string& label, const char* unit, std::string file, ParseFile parse);
  // A reading computed from several files' texts.
  void addCombined(Kind kind, const std::string& label, const char* unit, std::vector<std::string> files,
                   CombineFiles combine) {
    readings_.push_back({kind, label, unit, std::move(files), std::move(combine)});
  }
  std::size_t size() const { return readings_.size(); }
  const std::string& name() const { return name_; }
  void rename(std::string name) { name_ = std::move(name); }

  // Adds the planned device (or its parts) to the registry; answers the
  // name the first part was given.
  std::string addTo(Registry& registry);

 private:
  std::string name_;
  const ScanContext& scan_;
  std::vector<FileReading> readings_;
};

}  // namespace senscope::linux_monitor
