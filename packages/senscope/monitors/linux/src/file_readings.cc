#include "file_readings.h"

#include <memory>
#include <unordered_map>

#include "reading_record.h"

namespace senscope::linux_monitor {

FileReadingsDevice::FileReadingsDevice(std::string name, const ScanContext& scan, std::vector<FileReading> readings)
    : Device(std::move(name)), slowFiles_(scan.slowFiles) {
  std::unordered_map<std::string, std::size_t> slotOf;
  for (FileReading& r : readings) {
    const std::optional<std::size_t> index = add(r.kind, r.label, r.unit);
    if (!index) continue;
    Source source{*index, {}, std::move(r.combine)};
    for (const std::string& file : r.files) {
      const auto [at, added] = slotOf.emplace(file, slots_.size());
      if (added) {
        bool fresh = false;
        slots_.push_back(slowFiles_->slot(file, fresh));
        if (fresh) scan.freshSlots.push_back(slots_.back());
      }
      source.files.push_back(at->second);
    }
    sources_.push_back(std::move(source));
  }
  texts_.resize(slots_.size());
}

void FileReadingsDevice::sample(Values& values) {
  for (std::size_t i = 0; i < slots_.size(); ++i) texts_[i] = slowFiles_->readInPass(slots_[i]);
  for (const Source& source : sources_) {
    given_.clear();
    for (std::size_t file : source.files) given_.push_back(texts_[file] ? &*texts_[file] : nullptr);
    values[source.index] = source.combine(given_);
  }
}

std::optional<double> numberIn(const std::string* text, double divisor) {
  if (!text) return std::nullopt;
  std::optional<double> number = parseNumber(firstLine(*text));
  if (!number) return std::nullopt;
  return *number / divisor;
}

void FileReadingsPlan::addParsed(Kind kind, const std::string& label, const char* unit, std::string file,
                                 ParseFile parse) {
  addCombined(kind, label, unit, {std::move(file)}, [parse = std::move(parse)](const FileTexts& texts) {
    return texts[0] ? parse(*texts[0]) : std::nullopt;
  });
}

FileReading numberReading(Kind kind, std::string label, const char* unit, std::string file, double divisor) {
  return {kind, std::move(label), unit, {std::move(file)},
          [divisor](const FileTexts& texts) { return numberIn(texts[0], divisor); }};
}

void FileReadingsPlan::addNumber(Kind kind, const std::string& label, const char* unit, std::string file,
                                 double divisor) {
  readings_.push_back(numberReading(kind, label, unit, std::move(file), divisor));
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
