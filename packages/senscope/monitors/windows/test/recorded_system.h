#pragma once
// A system whose answers a test sets: recorded from real machines where the
// numbers matter, changed between refreshes to make counters move and
// devices come and go. Counts how often each question was asked.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "system_source.h"

namespace senscope::windows_monitor {

// A latch that questions about some volumes wait on, as a network drive that
// went away holds the call. Shared with the questions' threads, which may
// outlive the test's system.
struct VolumeHang {
  std::set<std::string> roots;
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  void release() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    opened.notify_all();
  }
};

struct RecordedAnswers {
  double time = 100.0;
  SystemFacts facts{"10.0.19045 (Windows 10 Pro 22H2)", "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz"};
  Reply<std::vector<ProcessorTimes>> processorTimes{std::vector<ProcessorTimes>{{100, 200, 50}, {100, 200, 50}}, {}};
  Reply<std::vector<double>> liveClocks = Reply<std::vector<double>>::failed("counter not found, status 0xC0000BB9");
  Reply<std::vector<double>> processorClocks{std::vector<double>{2112, 1900}, {}};
  Reply<MemoryStatus> memory{MemoryStatus{17055997952, 6815744000}, {}};
  Reply<CommitStatus> commit = Reply<CommitStatus>::failed("not found in kernel32.dll");
  Reply<std::vector<VolumeEntry>> volumes{std::vector<VolumeEntry>{}, {}};
  // Each volume's answer, by root; a root without one fails.
  std::map<std::string, Reply<VolumeSpace>> volumeSpaces;
  // Questions about these roots wait for the latch to open.
  std::shared_ptr<VolumeHang> volumeHang = std::make_shared<VolumeHang>();
  Reply<std::vector<InterfaceRow>> interfaces{std::vector<InterfaceRow>{}, {}};
  std::map<int, Reply<DiskCounters>> drives;  // by disk number
  std::map<int, std::string> drivePaths;       // where not \\.\PhysicalDriveN
  std::string driveListing = "\\\\.\\PhysicalDrive0 to 31";
  Reply<PowerAnswer> power{PowerAnswer{1, 128, 255, std::nullopt}, {}};
  Reply<std::vector<ThermalZone>> thermalZones = Reply<std::vector<ThermalZone>>::failed("counter not found");
  std::map<std::string, int> asked;
};

class RecordedSystem : public SystemSource {
 public:
  explicit RecordedSystem(RecordedAnswers& answers) : a_(answers) {}

  double monotonicSeconds() override { return a_.time; }
  void sleepFor(double seconds) override {
    ++a_.asked["sleepFor"];
    a_.time += seconds;
    slept(a_.time);
  }
  SystemFacts facts() override { return a_.facts; }
  Reply<std::vector<ProcessorTimes>> processorTimes() override { return ask("processorTimes", a_.processorTimes); }
  Reply<std::vector<double>> liveClocks(std::size_t) override { return ask("liveClocks", a_.liveClocks); }
  Reply<std::vector<double>> processorClocks(std::size_t) override { return ask("processorClocks", a_.processorClocks); }
  Reply<MemoryStatus> memory() override { return ask("memory", a_.memory); }
  Reply<CommitStatus> commit() override { return ask("commit", a_.commit); }
  Reply<std::vector<VolumeEntry>> volumes() override { return ask("volumes", a_.volumes); }
  VolumeQuery volumeSpace(const std::string& root) override {
    ++a_.asked["volumeSpace " + root];
    const auto it = a_.volumeSpaces.find(root);
    Reply<VolumeSpace> answer = it != a_.volumeSpaces.end() ? it->second : Reply<VolumeSpace>::failed("error 3");
    std::shared_ptr<VolumeHang> hang = a_.volumeHang->roots.count(root) ? a_.volumeHang : nullptr;
    return [answer, hang] {
      if (hang) {
        std::unique_lock<std::mutex> wait(hang->lock);
        hang->opened.wait(wait, [&] { return hang->open; });
      }
      return answer;
    };
  }
  Reply<std::vector<InterfaceRow>> interfaces() override { return ask("interfaces", a_.interfaces); }
  DriveList drives() override {
    ++a_.asked["drives"];
    DriveList list{{}, a_.driveListing};
    for (const auto& [number, counters] : a_.drives) list.drives.push_back({number, pathOf(number), counters});
    return list;
  }
  Reply<DiskCounters> diskCounters(const std::string& path) override {
    ++a_.asked["diskCounters"];
    for (const auto& [number, counters] : a_.drives) {
      if (pathOf(number) == path) return counters;
    }
    return Reply<DiskCounters>::failed("gone");
  }
  Reply<PowerAnswer> power() override { return ask("power", a_.power); }
  Reply<std::vector<ThermalZone>> thermalZones() override { return ask("thermalZones", a_.thermalZones); }

 protected:
  // Called after a sleep, with the new time: a test's system moves its
  // counters here.
  virtual void slept(double /*time*/) {}

 private:
  std::string pathOf(int number) const {
    const auto it = a_.drivePaths.find(number);
    return it != a_.drivePaths.end() ? it->second : "\\\\.\\PhysicalDrive" + std::to_string(number);
  }
  template <typename T>
  T ask(const char* what, const T& answer) {
    ++a_.asked[what];
    return answer;
  }
  RecordedAnswers& a_;
};

}  // namespace senscope::windows_monitor
