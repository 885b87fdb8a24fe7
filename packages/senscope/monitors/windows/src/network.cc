// Network interfaces that are up, loopback and filter layers left out, with
// their receive and send rates in MB/s (10^6 bytes) and the bytes received
// and sent.
#include <memory>
#include <unordered_map>
#include <utility>

#include "figures.h"
#include "adapter_kind.h"
#include "counter_history.h"
#include "shared_reading.h"
#include "sources.h"

namespace senscope::windows_monitor {

namespace {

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
  InterfaceDevice(SystemSource& system, SharedReading<Table>& table, const InterfaceRow& row,
                  std::shared_ptr<CounterHistory> history, double now)
      : Device(identityOf(row), "Network " + row.alias),
        system_(system),
        table_(table),
        id_(row.id),
        history_(std::move(history)) {
    received_ = add(kOther, "Receive Rate", "MB/s");
    sent_ = add(kOther, "Send Rate", "MB/s");
    bytesReceived_ = add(kOther, "Bytes Received", "B");
    bytesSent_ = add(kOther, "Bytes Sent", "B");
    history_->add(now, {row.receivedBytes, row.sentBytes});
  }

  void tick(double now) override {
    const auto table = table_.get(now, [this] { return readTable(system_); });
    const InterfaceRow* row = nullptr;
    if (table->reply.value) {
      const auto at = table->reply.value->byId.find(id_);
      if (at != table->reply.value->byId.end()) row = &table->reply.value->rows[at->second];
    }
    if (row) history_->add(table->time, {row->receivedBytes, row->sentBytes});
    else history_->failed();
  }
  double heldSeconds() const override { return history_->heldSeconds(); }

 protected:
  void sample(Values& values) override {
    const auto view = history_->view();
    if (!view) return;
    put(values, received_, megabytesPerSecond(view->base.counters[0], view->latest.counters[0], view->seconds()));
    put(values, sent_, megabytesPerSecond(view->base.counters[1], view->latest.counters[1], view->seconds()));
    put(values, bytesReceived_, static_cast<double>(view->totals[0]));
    put(values, bytesSent_, static_cast<double>(view->totals[1]));
  }

 private:
  SystemSource& system_;
  SharedReading<Table>& table_;
  std::uint64_t id_;
  std::shared_ptr<CounterHistory> history_;
  std::optional<std::size_t> received_, sent_, bytesReceived_, bytesSent_;
};

class NetworkSource : public Source {
 public:
  NetworkSource(SystemSource& system, HistoryStore& histories) : system_(system), histories_(histories) {}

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
        return std::make_shared<InterfaceDevice>(system_, table_, row, histories_.claim(identityOf(row)), table->time);
      }));
      const std::string kind = adapterKind(row);
      names += (names.empty() ? "" : ", ") + row.alias + (kind.empty() ? "" : " (" + kind + ")");
    }
    if (names.empty()) findings_.missingIn("GetIfTable2", "no interface up but loopback");
    else findings_.foundIn("GetIfTable2", "interfaces " + names);
  }

 private:
  SystemSource& system_;
  HistoryStore& histories_;
  SharedReading<Table> table_;
};

}  // namespace

std::unique_ptr<Source> networkSource(SystemSource& system, HistoryStore& histories) {
  return std::make_unique<NetworkSource>(system, histories);
}

}  // namespace senscope::windows_monitor
