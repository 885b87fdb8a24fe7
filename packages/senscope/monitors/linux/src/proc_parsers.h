#pragma once
// Parsers of the procfs files the library reads. Each takes the file's text
// and keeps only the lines it understands. They run once per pass over files
// that grow with the machine (a line per processor, disk or interface), so
// they allocate nothing per line beyond the row itself.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace senscope::linux_monitor {

// Rows of counters by name, in the file's order. A device looks its row up
// with a hint, the place where it found the row last time: the kernel keeps
// its order, so the hint nearly always holds and a pass costs no hashing. A
// hint that misses falls back on an index built at the first miss.
template <typename Counters>
class NamedRows {
 public:
  struct Row {
    std::string name;
    Counters counters;
  };

  void add(std::string_view name, const Counters& counters) { rows_.push_back({std::string(name), counters}); }
  // A line that is no row of counters (a header, garbage).
  void skip() { ++skipped_; }
  // No row, and lines that were not rows: a file that says nothing of what is there.
  bool unreadable() const { return rows_.empty() && skipped_ > 0; }
  const std::vector<Row>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }

  // The counters of the first row of this name, or nothing; hint is where to
  // look first, and where the row was found.
  const Counters* find(std::string_view name, std::size_t& hint) const {
    if (hint < rows_.size() && rows_[hint].name == name) return &rows_[hint].counters;
    std::call_once(index_->built, [this] {
      for (std::size_t i = 0; i < rows_.size(); ++i) index_->at.emplace(rows_[i].name, i);
    });
    const auto it = index_->at.find(std::string(name));
    if (it == index_->at.end()) return nullptr;
    hint = it->second;
    return &rows_[hint].counters;
  }
  const Counters* find(std::string_view name) const {
    std::size_t hint = 0;
    return find(name, hint);
  }

 private:
  struct Index {
    std::once_flag built;
    std::unordered_map<std::string, std::size_t> at;
  };
  std::vector<Row> rows_;
  std::size_t skipped_ = 0;
  std::unique_ptr<Index> index_ = std::make_unique<Index>();
};

struct CpuTimes {
  std::uint64_t busy = 0;   // user, nice, system, irq, softirq, steal
  std::uint64_t total = 0;  // busy plus idle and iowait
};

struct ProcStat {
  std::optional<CpuTimes> all;                         // the "cpu" line
  std::vector<std::pair<int, CpuTimes>> processors;    // "cpuN" lines, by N, each N once

  // The times of processor n; hint as for NamedRows.
  const CpuTimes* find(int n, std::size_t& hint) const;
};
ProcStat parseProcStat(std::string_view text);

struct CpuInfo {
  std::string model;             // first "model name" (or "Hardware"/"Processor")
  std::map<int, double> mhz;     // "cpu MHz" by "processor" number
  int processors = 0;            // "processor" lines
};
CpuInfo parseCpuInfo(std::string_view text);

// The /proc/meminfo fields the memory device reads, in kB as written.
struct MemInfo {
  std::optional<std::uint64_t> memTotal, memAvailable, memFree, buffers, cached, swapTotal, swapFree;
};
MemInfo parseMemInfo(std::string_view text);

struct DiskCounters {
  std::uint64_t sectorsRead = 0;
  std::uint64_t sectorsWritten = 0;
  std::uint64_t busyMillis = 0;
};
using DiskStats = NamedRows<DiskCounters>;
DiskStats parseDiskStats(std::string_view text);

struct InterfaceCounters {
  std::uint64_t bytesReceived = 0;
  std::uint64_t bytesSent = 0;
};
// /proc/net/dev, in the order the kernel lists the interfaces.
using NetDev = NamedRows<InterfaceCounters>;
NetDev parseNetDev(std::string_view text);

}  // namespace senscope::linux_monitor
