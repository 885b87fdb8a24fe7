#include "file_readings.h"

#include <memory>

#include "reading_record.h"

namespace senscope::linux_monitor {

FileReadingsDevice::FileReadingsDevice(std::string name, const ScanContext& scan, std::vector<FileReading> readings)
    : Device(std::move(name)), slowFiles_(scan.slowFiles) {
  for (FileReading& r : readings) {
    if (std::optional<std::size_t> index = add(r.kind, r.label, r.unit)) {
      bool fresh = false;
      std::shared_ptr<FileSlot> slot = slowFiles_->slot(r.file, fresh);
      if (fresh) scan.freshSlots.push_back(slot);
      files_.push_back({*index, std::move(slot), std::move(r.parse)});
    }
  }
}

void FileReadingsDevice::sample(Values& values) {
  // Readings of one file stand next to each other (a supply's "Charging" and
  // "Fully Charged" both come from its status): one read serves them all.
  const FileSlot* lastFile = nullptr;
  std::optional<std::string> text;
  for (const Source& source : files_) {
    if (source.file.get() != lastFile) text = slowFiles_->readInPass(source.file);
    lastFile = source.file.get();
    if (text) values[source.index] = source.parse(*text);
  }
}

void FileReadingsPlan::addNumber(Kind kind, const std::string& label, const char* unit, std::string file,
                                 double divisor) {
  addParsed(kind, label, unit, std::move(file), [divisor](std::string_view text) -> std::optional<double> {
    std::optional<double> number = parseNumber(firstLine(text));
    if (!number) return std::nullopt;
    return *number / divisor;
  });
}

void FileReadingsPlan::addFlag(const std::string& label, std::string file) {
  addParsed(kOther, label, kYesNo, std::move(file), [](std::string_view text) -> std::optional<double> {
    std::optional<std::uint64_t> flag = parseUnsigned(firstLine(text));
    if (!flag || *flag > 1) return std::nullopt;
    return static_cast<double>(*flag);
  });
}

std::string FileReadingsPlan::addTo(Registry& registry) {
  constexpr std::size_t kPart = static_cast<std::size_t>(senscope::kReadingIndices);
  std::string first;
  for (std::size_t start = 0, part = 1; start < readings_.size(); start += kPart, ++part) {
    const auto from = readings_.begin() + static_cast<std::ptrdiff_t>(start);
    const auto to = readings_.begin() + static_cast<std::ptrdiff_t>(std::min(readings_.size(), start + kPart));
    const std::string name = part == 1 ? name_ : name_ + " Part " + std::to_string(part);
    registry.add(std::make_unique<FileReadingsDevice>(name, scan_, std::vector<FileReading>(from, to)));
    if (part == 1) first = registry.device(registry.count() - 1)->name();
  }
  return first;
}

}  // namespace senscope::linux_monitor
