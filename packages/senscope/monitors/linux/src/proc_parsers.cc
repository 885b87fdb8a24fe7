#include "proc_parsers.h"

#include <array>

#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

// The first words of a line, without a heap allocation: the lines parsed
// here have at most 20 fields that count.
constexpr std::size_t kMaxWords = 24;
struct Words {
  std::array<std::string_view, kMaxWords> at;
  std::size_t size = 0;
};

Words firstWords(std::string_view line) {
  Words words;
  std::size_t i = 0;
  while (words.size < kMaxWords) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    words.at[words.size++] = line.substr(start, i - start);
  }
  return words;
}

// Unsigned fields of a word list from index first on (at most 10); nothing
// when any of the count wanted is missing or not a number.
using Fields = std::array<std::uint64_t, 10>;
std::optional<Fields> unsignedFields(const Words& words, std::size_t first, std::size_t count) {
  if (words.size < first + count || count > Fields().size()) return std::nullopt;
  Fields fields{};
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<std::uint64_t> field = parseUnsigned(words.at[first + i]);
    if (!field) return std::nullopt;
    fields[i] = *field;
  }
  return fields;
}

// "key<sep>value" with blanks around both.
std::optional<std::pair<std::string_view, std::string_view>> keyValue(std::string_view line, char sep) {
  const std::size_t at = line.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  return std::make_pair(trim(line.substr(0, at)), trim(line.substr(at + 1)));
}

}  // namespace

ProcStat parseProcStat(std::string_view text) {
  ProcStat stat;
  for (std::string_view line : splitLines(text)) {
    const Words words = firstWords(line);
    if (words.size == 0 || words.at[0].substr(0, 3) != "cpu") continue;
    // user nice system idle iowait irq softirq steal; guest time is inside user.
    const auto fields = unsignedFields(words, 1, 4);
    if (!fields) continue;
    const auto more = unsignedFields(words, 5, 4);
    const std::uint64_t idle = (*fields)[3] + (more ? (*more)[0] : 0);
    std::uint64_t busy = (*fields)[0] + (*fields)[1] + (*fields)[2];
    if (more) busy += (*more)[1] + (*more)[2] + (*more)[3];
    const CpuTimes times{busy, busy + idle};
    if (words.at[0] == "cpu") {
      stat.all = times;
    } else if (std::optional<int> n = numberAfter(words.at[0], "cpu")) {
      stat.processors[*n] = times;
    }
  }
  return stat;
}

CpuInfo parseCpuInfo(std::string_view text) {
  CpuInfo info;
  std::optional<int> processor;
  std::string fallbackModel;
  for (std::string_view line : splitLines(text)) {
    const auto field = keyValue(line, ':');
    if (!field) continue;
    const auto [key, value] = *field;
    if (key == "processor") {
      std::optional<std::uint64_t> n = parseUnsigned(value);
      processor = n && *n < 1u << 20 ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
      ++info.processors;
    } else if (key == "model name" && info.model.empty()) {
      info.model = value;
    } else if ((key == "Hardware" || key == "Processor") && fallbackModel.empty()) {
      fallbackModel = value;
    } else if (key == "cpu MHz" && processor) {
      if (std::optional<double> mhz = parseNumber(value); mhz && *mhz > 0) info.mhz[*processor] = *mhz;
    }
  }
  if (info.model.empty()) info.model = fallbackModel;
  return info;
}

std::map<std::string, std::uint64_t> parseMemInfo(std::string_view text) {
  std::map<std::string, std::uint64_t> values;
  for (std::string_view line : splitLines(text)) {
    const auto field = keyValue(line, ':');
    if (!field) continue;
    const std::vector<std::string_view> words = splitWords(field->second);
    if (words.empty() || words.size() > 2 || (words.size() == 2 && words[1] != "kB")) continue;
    if (std::optional<std::uint64_t> kb = parseUnsigned(words[0])) values[std::string(field->first)] = *kb;
  }
  return values;
}

std::unordered_map<std::string, DiskCounters> parseDiskStats(std::string_view text) {
  std::unordered_map<std::string, DiskCounters> disks;
  for (std::string_view line : splitLines(text)) {
    const Words words = firstWords(line);
    // major minor name, then reads, merged, sectors read, ms reading, writes,
    // merged, sectors written, ms writing, in flight, ms busy, ...
    const auto fields = unsignedFields(words, 3, 10);
    if (!fields) continue;
    disks[std::string(words.at[2])] = DiskCounters{(*fields)[2], (*fields)[6], (*fields)[9]};
  }
  return disks;
}

std::vector<std::pair<std::string, InterfaceCounters>> parseNetDev(std::string_view text) {
  std::vector<std::pair<std::string, InterfaceCounters>> interfaces;
  for (std::string_view line : splitLines(text)) {
    const auto field = keyValue(line, ':');
    if (!field || field->first.empty() || field->first.find('|') != std::string_view::npos) continue;
    // Received: bytes packets errs drop fifo frame compressed multicast; then sent, bytes first.
    const auto fields = unsignedFields(firstWords(field->second), 0, 9);
    if (!fields) continue;
    interfaces.emplace_back(std::string(field->first), InterfaceCounters{(*fields)[0], (*fields)[8]});
  }
  return interfaces;
}

std::optional<double> parseUptime(std::string_view text) {
  const std::vector<std::string_view> words = splitWords(firstLine(text));
  if (words.empty()) return std::nullopt;
  std::optional<double> seconds = parseNumber(words[0]);
  if (!seconds || *seconds < 0) return std::nullopt;
  return seconds;
}

}  // namespace senscope::linux_monitor
