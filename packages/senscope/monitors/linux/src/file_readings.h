#pragma once
// A device whose readings each come from one sysfs file holding a number (or
// a word), scaled to the reading's unit: hwmon chips, thermal zones, power
// supplies.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device.h"
#include "root_folder.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {

class FileReadingsDevice : public Device {
 public:
  using Parse = std::function<std::optional<double>(std::string_view)>;

  FileReadingsDevice(std::string name, const RootFolder& root) : Device(std::move(name)), root_(root) {}

  // A reading whose file holds a number; value = number / divisor.
  void addNumber(Kind kind, const std::string& label, const char* unit, std::string file, double divisor) {
    addParsed(kind, label, unit, std::move(file), [divisor](std::string_view text) -> std::optional<double> {
      std::optional<double> number = parseNumber(firstLine(text));
      if (!number) return std::nullopt;
      return *number / divisor;
    });
  }
  // A Yes/No reading whose file holds 0 or 1.
  void addFlag(const std::string& label, std::string file) {
    addParsed(kOther, label, kYesNo, std::move(file), [](std::string_view text) -> std::optional<double> {
      std::optional<std::uint64_t> flag = parseUnsigned(firstLine(text));
      if (!flag || *flag > 1) return std::nullopt;
      return static_cast<double>(*flag);
    });
  }
  void addParsed(Kind kind, const std::string& label, const char* unit, std::string file, Parse parse) {
    if (std::optional<std::size_t> index = add(kind, label, unit)) {
      files_.push_back({*index, std::move(file), std::move(parse)});
    }
  }

 protected:
  void sample(Values& values) override {
    for (const Source& source : files_) {
      if (std::optional<std::string> text = root_.read(source.file)) values[source.index] = source.parse(*text);
    }
  }

 private:
  struct Source {
    std::size_t index;
    std::string file;
    Parse parse;
  };
  RootFolder root_;
  std::vector<Source> files_;
};

}  // namespace senscope::linux_monitor
