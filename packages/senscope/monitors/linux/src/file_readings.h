#pragma once
// Devices whose readings each come from one sysfs file holding a number (or
// a word), scaled to the reading's unit: hwmon chips, thermal zones, power
// supplies. A source plans the readings of a device, then adds it; a plan
// with more readings than a device holds becomes several devices, "<name>",
// "<name> Part 2", ..., so that no reading is lost.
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

struct FileReading {
  Kind kind;
  std::string label;
  const char* unit;
  std::string file;
  ParseFile parse;
};

class FileReadingsDevice : public Device {
 public:
  FileReadingsDevice(std::string name, const ScanContext& scan, std::vector<FileReading> readings);

 protected:
  void sample(Values& values) override;

 private:
  struct Source {
    std::size_t index;
    std::shared_ptr<FileSlot> file;
    ParseFile parse;
  };
  std::shared_ptr<SlowFiles> slowFiles_;
  std::vector<Source> files_;
};

class FileReadingsPlan {
 public:
  FileReadingsPlan(std::string name, const ScanContext& scan) : name_(std::move(name)), scan_(scan) {}

  // A reading whose file holds a number; value = number / divisor.
  void addNumber(Kind kind, const std::string& label, const char* unit, std::string file, double divisor);
  // A Yes/No reading whose file holds 0 or 1.
  void addFlag(const std::string& label, std::string file);
  void addParsed(Kind kind, const std::string& label, const char* unit, std::string file, ParseFile parse) {
    readings_.push_back({kind, label, unit, std::move(file), std::move(parse)});
  }
  std::size_t size() const { return readings_.size(); }

  // Adds the planned device (or its parts) to the registry; answers the
  // name the first part was given.
  std::string addTo(Registry& registry);

 private:
  std::string name_;
  const ScanContext& scan_;
  std::vector<FileReading> readings_;
};

}  // namespace senscope::linux_monitor
