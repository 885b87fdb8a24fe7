#include "proc_parsers.h"

#include <algorithm>
#include <array>
#include <limits>

#include "text_parsing.h"

namespace senscope::linux_monitor {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A word of decimal digits as an unsigned number; false for anything else,
// or for a number past 64 bits.
bool toUnsigned(std::string_view word, std::uint64_t& value) {
  if (word.empty()) return false;
  std::uint64_t number = 0;
  for (const char c : word) {
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit > 9 || __builtin_mul_overflow(number, 10u, &number) || __builtin_add_overflow(number, digit, &number)) {
      return false;
    }
  }
  value = number;
  return true;
}

// Busy and total jiffies from sums taken in 128 bits. Real counters sum far
// below 2^64, exactly; counters near 2^64 (a broken or hostile file) can sum
// past it, and then both are halved until the total fits, which keeps the
// busy share they say instead of a wrapped sum that reads as idle.
CpuTimes cpuTimes(unsigned __int128 busy, unsigned __int128 idle) {
  unsigned __int128 total = busy + idle;
  while (total > std::numeric_limits<std::uint64_t>::max()) {
    busy >>= 1;
    total >>= 1;
  }
  return {static_cast<std::uint64_t>(busy), static_cast<std::uint64_t>(total)};
}

// The blank-separated words of a line, taken left to right without a copy.
class LineWords {
 public:
  explicit LineWords(std::string_view line) : line_(line) {}

  // The next word; empty at the end of the line.
  std::string_view next() {
    while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
    const std::size_t start = at_;
    while (at_ < line_.size() && !isBlank(line_[at_])) ++at_;
    return line_.substr(start, at_ - start);
  }

  // The next count words as numbers into fields; false when one is missing
  // or not a number.
  template <std::size_t N>
  bool numbers(std::array<std::uint64_t, N>& fields, std::size_t count = N) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!toUnsigned(next(), fields[i])) return false;
    }
    return true;
  }

 private:
  std::string_view line_;
  std::size_t at_ = 0;
};

// "key<sep>value" with blanks around both.
std::optional<std::pair<std::string_view, std::string_view>> keyValue(std::string_view line, char sep) {
  const std::size_t at = line.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  return std::make_pair(trim(line.substr(0, at)), trim(line.substr(at + 1)));
}

// Calls each(line) for every line of text, without the line break.
template <typename Each>
void eachLine(std::string_view text, Each&& each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    each(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

const CpuTimes* ProcStat::find(int n, std::size_t& hint) const {
  if (hint < processors.size() && processors[hint].first == n) return &processors[hint].second;
  const auto it = std::lower_bound(processors.begin(), processors.end(), n,
                                   [](const std::pair<int, CpuTimes>& p, int number) { return p.first < number; });
  if (it == processors.end() || it->first != n) return nullptr;
  hint = static_cast<std::size_t>(it - processors.begin());
  return &it->second;
}

ProcStat parseProcStat(std::string_view text) {
  ProcStat stat;
  eachLine(text, [&](std::string_view line) {
    if (line.substr(0, 3) != "cpu") return;
    LineWords words(line);
    const std::string_view name = words.next();
    // user nice system idle iowait irq softirq steal; guest time is inside user.
    std::array<std::uint64_t, 4> fields{}, more{};
    if (!words.numbers(fields)) return;
    const bool hasMore = words.numbers(more);
    if (!hasMore) more = {};
    using Wide = unsigned __int128;
    const CpuTimes times = cpuTimes(Wide{fields[0]} + fields[1] + fields[2] + more[1] + more[2] + more[3],
                                    Wide{fields[3]} + more[0]);
    if (name == "cpu") {
      stat.all = times;
    } else if (std::optional<int> n = numberAfter(name, "cpu")) {
      stat.processors.emplace_back(*n, times);
    }
  });
  // The kernel lists processors in order; a tree that does not is put in it.
  const auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(stat.processors.begin(), stat.processors.end(), byNumber)) {
    std::stable_sort(stat.processors.begin(), stat.processors.end(), byNumber);
  }
  const auto sameNumber = [](const auto& a, const auto& b) { return a.first == b.first; };
  stat.processors.erase(std::unique(stat.processors.begin(), stat.processors.end(), sameNumber),
                        stat.processors.end());
  return stat;
}

CpuInfo parseCpuInfo(std::string_view text) {
  CpuInfo info;
  std::optional<int> processor;
  std::string fallbackModel;
  eachLine(text, [&](std::string_view line) {
    const auto field = keyValue(line, ':');
    if (!field) return;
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
  });
  if (info.model.empty()) info.model = fallbackModel;
  return info;
}

MemInfo parseMemInfo(std::string_view text) {
  static constexpr std::pair<std::string_view, std::optional<std::uint64_t> MemInfo::*> kFields[] = {
      {"MemTotal", &MemInfo::memTotal}, {"MemAvailable", &MemInfo::memAvailable},
      {"MemFree", &MemInfo::memFree},   {"Buffers", &MemInfo::buffers},
      {"Cached", &MemInfo::cached},     {"SwapTotal", &MemInfo::swapTotal},
      {"SwapFree", &MemInfo::swapFree},
  };
  MemInfo info;
  eachLine(text, [&](std::string_view line) {
    const auto field = keyValue(line, ':');
    if (!field) return;
    const auto known = std::find_if(std::begin(kFields), std::end(kFields),
                                    [&](const auto& f) { return f.first == field->first; });
    if (known == std::end(kFields)) return;
    LineWords words(field->second);
    std::uint64_t kb = 0;
    if (!toUnsigned(words.next(), kb)) return;
    const std::string_view unit = words.next();
    if ((!unit.empty() && unit != "kB") || !words.next().empty()) return;
    info.*(known->second) = kb;
  });
  return info;
}

DiskStats parseDiskStats(std::string_view text) {
  DiskStats disks;
  eachLine(text, [&](std::string_view line) {
    LineWords words(line);
    // major minor name, then reads, merged, sectors read, ms reading, writes,
    // merged, sectors written, ms writing, in flight, ms busy, ...
    if (words.next().empty()) return;  // an empty line
    words.next();
    const std::string_view name = words.next();
    std::array<std::uint64_t, 10> fields{};
    if (!words.numbers(fields)) return disks.skip();
    disks.add(name, DiskCounters{fields[2], fields[6], fields[9]});
  });
  return disks;
}

NetDev parseNetDev(std::string_view text) {
  NetDev interfaces;
  eachLine(text, [&](std::string_view line) {
    const auto field = keyValue(line, ':');
    // The two header lines hold '|'.
    if (line.find('|') != std::string_view::npos) return;
    if (!field || field->first.empty()) {
      if (!trim(line).empty()) interfaces.skip();
      return;
    }
    // Received: bytes packets errs drop fifo frame compressed multicast; then sent, bytes first.
    LineWords words(field->second);
    std::array<std::uint64_t, 9> fields{};
    if (!words.numbers(fields)) return interfaces.skip();
    interfaces.add(field->first, InterfaceCounters{fields[0], fields[8]});
  });
  return interfaces;
}

}  // namespace senscope::linux_monitor
