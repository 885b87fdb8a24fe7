// Network interfaces that are up, loopback and filter layers left out, with
// their receive and send rates in MB/s (10^6 bytes).
#include <memory>
#include <unordered_map>
#include <utility>

#include "figures.h"
#include "sample_window.h"
#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

using Octets = std::pair<std::uint64_t, std::uint64_t>;  // received, sent

// The interface table with each row found by its interface's id.
struct Table {
  std::vector<InterfaceRow> rows;
  std::unordered_map<std::uint64_t, std::size_t> byId;
};

Reply<Table> readTable(SystemSource& system) {
  Reply<std::vector<InterfaceRow>> reply = system.interfaces();
  if (!reply.value) return Reply<Table>::failed(std::move(reply.failure));
  Table table{std::move(*reply.value), {}};
  for (std::size_t i = 0; i < table.rows.size(); ++i) table.byId.emplace(table.rows[i].id, i);
  return {std::move(table), {}};
}

bool counted(const InterfaceRow& row) { return row.up && !row.loopback && !row.filter; }
std::string identityOf(const InterfaceRow& row) { return "interface " + std::to_string(row.id); }

class InterfaceDevice : public Device {
 public:
  InterfaceDevice(SystemSource& system, SharedReading<Table>& table, const InterfaceRow& row, double now)
      : Device(identityOf(row), "Network " + row.alias), system_(system), table_(table), id_(row.id) {
    received_ = add(kOther, "Receive Rate", "MB/s");
    sent_ = add(kOther, "Send Rate", "MB/s");
    window_.add(now, {row.receivedBytes, row.sentBytes}, continues);
  }

 protected:
  void sample(Values& values) override {
    const auto table = table_.get(system_.monotonicSeconds(), [this] { return readTable(system_); });
    if (!table->reply.value) return;
    const auto at = table->reply.value->byId.find(id_);
    if (at == table->reply.value->byId.end()) return;
    const InterfaceRow& row = table->reply.value->rows[at->second];
    window_.add(table->time, {row.receivedBytes, row.sentBytes}, continues);
    const auto& base = window_.base();
    const auto& latest = window_.latest();
    const double seconds = latest.time - base.time;
    put(values, received_, megabytesPerSecond(base.counters.first, latest.counters.first, seconds));
    put(values, sent_, megabytesPerSecond(base.counters.second, latest.counters.second, seconds));
  }

 private:
  static bool continues(const Octets& before, const Octets& after) {
    return after.first >= before.first && after.second >= before.second;
  }

  SystemSource& system_;
  SharedReading<Table>& table_;
  std::uint64_t id_;
  std::optional<std::size_t> received_, sent_;
  SampleWindow<Octets> window_;
};

class NetworkSource : public Source {
 public:
  explicit NetworkSource(SystemSource& system) : system_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    const auto table = table_.get(system_.monotonicSeconds(), [this] { return readTable(system_); });
    if (!table->reply.value) {
      findings_.missingIn("GetIfTable2", table->reply.failure);
      return;
    }
    std::string names;
    for (const InterfaceRow& row : table->reply.value->rows) {
      if (!counted(row)) continue;
      devices.push_back(keptOrNew(known, identityOf(row), [&] {
        return std::make_shared<InterfaceDevice>(system_, table_, row, table->time);
      }));
      names += (names.empty() ? "" : ", ") + row.alias;
    }
    if (names.empty()) findings_.missingIn("GetIfTable2", "no interface up but loopback");
    else findings_.foundIn("GetIfTable2", "interfaces " + names);
  }

 private:
  SystemSource& system_;
  SharedReading<Table> table_;
};

}  // namespace

std::unique_ptr<Source> networkSource(SystemSource& system) { return std::make_unique<NetworkSource>(system); }

}  // namespace senscope::windows_monitor
