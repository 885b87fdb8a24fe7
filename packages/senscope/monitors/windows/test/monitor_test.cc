// The Windows library's monitor over recorded system answers: loads and
// rates over their windows, the first pass, devices that come and go, names,
// the power and thermal readings in units, and the details text.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "entry_gate.h"
#include "monitor.h"
#include "power_status.h"
#include "product_name.h"
#include "recorded_system.h"
#include "status_pass.h"

namespace senscope::windows_monitor {
namespace {

std::set<std::string> keys(const Document& document) {
  std::set<std::string> all;
  for (const auto& [device, readings] : document) {
    for (const auto& [label, value] : readings) all.insert(device + "/" + label);
  }
  return all;
}

InterfaceRow interface(std::uint64_t id, const std::string& alias, std::uint64_t received = 0, std::uint64_t sent = 0) {
  InterfaceRow row;
  row.id = id;
  row.alias = alias;
  row.up = true;
  row.receivedBytes = received;
  row.sentBytes = sent;
  return row;
}

class MonitorTest : public ::testing::Test {
 protected:
  std::unique_ptr<Monitor> open() {
    return std::make_unique<Monitor>(std::make_unique<RecordedSystem>(answers), gate, histories);
  }
  void setTimes(std::vector<ProcessorTimes> times) { answers.processorTimes.value = std::move(times); }

  EntryGate gate;  // before answers and the monitors: it outlives them
  HistoryStore histories;
  RecordedAnswers answers;
};

TEST_F(MonitorTest, LoadsAreIdleOutOfKernelPlusUserOverTheTimeSinceOpen) {
  // 100 ns units; kernel time includes idle. Core 0 is 75% busy over the
  // half second, core 1 idle.
  setTimes({{10'000'000, 15'000'000, 5'000'000}, {10'000'000, 15'000'000, 5'000'000}});
  auto monitor = open();
  answers.time += 0.5;
  setTimes({{11'250'000, 17'000'000, 8'000'000}, {15'000'000, 20'000'000, 5'000'000}});
  monitor->tick();
  const Readings cpu = pass(*monitor).at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
  EXPECT_DOUBLE_EQ(cpu.at("Core 0 Load"), 75.0);
  EXPECT_DOUBLE_EQ(cpu.at("Core 1 Load"), 0.0);
  EXPECT_DOUBLE_EQ(cpu.at("Total Load"), 37.5);
  EXPECT_DOUBLE_EQ(cpu.at("Core 0 Clock"), 2112);
  EXPECT_DOUBLE_EQ(cpu.at("Core 1 Clock"), 1900);
  // Busy time is kernel plus user less idle, in seconds since boot.
  EXPECT_DOUBLE_EQ(cpu.at("Core 0 Busy Time"), 1.375);
  EXPECT_DOUBLE_EQ(cpu.at("Core 0 Total Time"), 2.5);
  EXPECT_DOUBLE_EQ(cpu.at("Core 1 Busy Time"), 1.0);
  EXPECT_DOUBLE_EQ(cpu.at("Busy Time"), 2.375);
  EXPECT_DOUBLE_EQ(cpu.at("Total Time"), 5.0);
  EXPECT_EQ(cpu.size(), 11u);
}

TEST_F(MonitorTest, TheFirstPassHasEveryReadingOfLaterPassesWithLoadsSinceBootWhereNoCounterMoved) {
  setTimes({{10'000'000, 15'000'000, 5'000'000}, {18'000'000, 19'000'000, 1'000'000}});
  answers.interfaces.value = {interface(7, "Ethernet", 5'000'000, 1'000'000)};
  answers.drives[0] = {DiskCounters{1000, 2000, 30, 40}, {}};
  auto monitor = open();
  const Document first = pass(*monitor);  // no time has passed since open
  const Readings& cpu = first.at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
  EXPECT_DOUBLE_EQ(cpu.at("Core 0 Load"), 50.0);
  EXPECT_DOUBLE_EQ(cpu.at("Core 1 Load"), 10.0);
  EXPECT_DOUBLE_EQ(cpu.at("Total Load"), 30.0);
  EXPECT_EQ(first.at("Network Ethernet"), (Readings{{"Receive Rate", 0.0}, {"Send Rate", 0.0},
                                                     {"Bytes Received", 5'000'000}, {"Bytes Sent", 1'000'000}}));
  EXPECT_EQ(first.at("Disk 0"), (Readings{{"Read Rate", 0.0}, {"Write Rate", 0.0}, {"Busy", 0.0},
                                          {"Bytes Read", 1000}, {"Bytes Written", 2000}}));

  answers.time += 0.25;
  setTimes({{11'000'000, 17'000'000, 5'000'000}, {19'000'000, 20'000'000, 2'000'000}});
  answers.interfaces.value = {interface(7, "Ethernet", 7'500'000, 1'000'000)};
  answers.drives[0] = {DiskCounters{1000, 2000, 30 + 1'000'000, 40 + 2'500'000}, {}};
  monitor->tick();
  const Document second = pass(*monitor);
  EXPECT_EQ(keys(first), keys(second));
  // Over the half second since open.
  EXPECT_DOUBLE_EQ(second.at("Network Ethernet").at("Receive Rate"), 5.0);
  EXPECT_DOUBLE_EQ(second.at("Disk 0").at("Busy"), 60.0);
}

TEST_F(MonitorTest, AWindowOfAFewClockTicksGivesTheLoadSinceBootNotZeroOrAHundred) {
  setTimes({{10'000'000, 15'000'000, 5'000'000}, {18'000'000, 19'000'000, 1'000'000}});
  auto monitor = open();
  // A sample later, with a tick of the processor clocks each since open:
  // core 0 busy through it, core 1 idle.
  answers.time += kTickSeconds;
  setTimes({{10'000'000, 15'100'000, 5'100'000}, {18'200'000, 19'200'000, 1'000'000}});
  monitor->tick();
  const Readings cpu = pass(*monitor).at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
  EXPECT_NEAR(cpu.at("Core 0 Load"), 100.0 * (1 - 10.0 / 20.2), 1e-9);
  EXPECT_NEAR(cpu.at("Core 1 Load"), 100.0 * (1 - 18.2 / 20.2), 1e-9);
}

// Counters that move with time: 10 MB/s received and a fully busy core in
// the first half of every second, nothing in the second half.
struct Pattern {
  static constexpr double kStart = 100.0;
  static double busySeconds(double t) {
    const double elapsed = t - kStart;
    const double whole = static_cast<int>(elapsed);
    return whole * 0.5 + std::min(elapsed - whole, 0.5);
  }
  static void apply(RecordedAnswers& answers, double t) {
    answers.time = t;
    const auto busy = static_cast<std::uint64_t>(busySeconds(t) * 1e7);
    const auto all = static_cast<std::uint64_t>((t - kStart) * 1e7);
    answers.processorTimes.value = {{all - busy, all - busy, busy}};
    answers.interfaces.value = {interface(1, "eth0", static_cast<std::uint64_t>(busySeconds(t) * 10e6))};
  }
};

// A system whose counters follow the pattern through the open's wait.
class PatternSystem : public RecordedSystem {
 public:
  explicit PatternSystem(RecordedAnswers& answers) : RecordedSystem(answers), answers_(answers) {}

 protected:
  void slept(double time) override { Pattern::apply(answers_, time); }

 private:
  RecordedAnswers& answers_;
};

TEST_F(MonitorTest, CallersAtAnyRatesSeeTheSameFiguresOverTheSamplersLastSecond) {
  answers.processorClocks = Reply<std::vector<double>>::failed("not found in powrprof.dll");
  Pattern::apply(answers, Pattern::kStart);
  RecordedAnswers other = answers;
  HistoryStore otherHistories;
  // The same machine seen by two monitors: one polled every 1/8 s, the
  // other once, at the end; the sampler ticks both every quarter second.
  auto often = std::make_unique<Monitor>(std::make_unique<PatternSystem>(answers), gate, histories);
  auto once = std::make_unique<Monitor>(std::make_unique<PatternSystem>(other), gate, otherHistories);
  Document oftenDocument;
  for (int step = 3; step <= 24; ++step) {
    const double t = Pattern::kStart + step * 0.125;
    Pattern::apply(answers, t);
    Pattern::apply(other, t);
    if (step % 2 == 0) {
      often->tick();
      once->tick();
    }
    oftenDocument = pass(*often);
  }
  const Document onceDocument = pass(*once);
  // At 3 s: over [2 s, 3 s], half busy and 5 MB/s, for both.
  for (const Document* document : {static_cast<const Document*>(&oftenDocument), &onceDocument}) {
    EXPECT_DOUBLE_EQ(document->at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz").at("Total Load"), 50.0);
    EXPECT_DOUBLE_EQ(document->at("Network eth0").at("Receive Rate"), 5.0);
  }
}

TEST_F(MonitorTest, TheFirstPassRightAfterOpenGivesLoadsAndRatesOverTheLastQuarterSecond) {
  // Busy and receiving through the first half second: the open waits a
  // quarter second for a window, in which the core was fully busy.
  Pattern::apply(answers, Pattern::kStart);
  auto monitor = std::make_unique<Monitor>(std::make_unique<PatternSystem>(answers), gate, histories);
  EXPECT_DOUBLE_EQ(answers.time, Pattern::kStart + kFirstWindowSeconds);
  const Document first = pass(*monitor);
  EXPECT_DOUBLE_EQ(first.at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz").at("Total Load"), 100.0);
  EXPECT_DOUBLE_EQ(first.at("Network eth0").at("Receive Rate"), 10.0);
}

TEST_F(MonitorTest, WindowsSurviveAReopenAndTheReopenDoesNotWait) {
  Pattern::apply(answers, Pattern::kStart);
  auto monitor = std::make_unique<Monitor>(std::make_unique<PatternSystem>(answers), gate, histories);
  for (int step = 2; step <= 8; ++step) {
    Pattern::apply(answers, Pattern::kStart + step * 0.25);
    monitor->tick();
  }
  // Another caller's init closes and opens again at 2 s.
  monitor.reset();
  const int slept = answers.asked["sleepFor"];
  monitor = std::make_unique<Monitor>(std::make_unique<PatternSystem>(answers), gate, histories);
  EXPECT_EQ(answers.asked["sleepFor"], slept);
  // The window is the last second before the reopen, not since it.
  const Document document = pass(*monitor);
  EXPECT_DOUBLE_EQ(document.at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz").at("Total Load"), 50.0);
  EXPECT_DOUBLE_EQ(document.at("Network eth0").at("Receive Rate"), 5.0);
}

TEST_F(MonitorTest, ACounterThatStepsBackStartsItsWindowAgain) {
  answers.interfaces.value = {interface(1, "eth0", 50'000'000, 9'000'000)};
  auto monitor = open();
  answers.time += 0.5;
  answers.interfaces.value = {interface(1, "eth0", 1'000, 9'000'000)};  // the driver was reset
  monitor->tick();
  // The totals count on: the thousand bytes since the reset are added.
  EXPECT_EQ(pass(*monitor).at("Network eth0"), (Readings{{"Receive Rate", 0.0}, {"Send Rate", 0.0},
                                                         {"Bytes Received", 50'001'000}, {"Bytes Sent", 9'000'000}}));
  answers.time += 0.5;
  answers.interfaces.value = {interface(1, "eth0", 1'001'000, 9'500'000)};
  monitor->tick();
  EXPECT_EQ(pass(*monitor).at("Network eth0"), (Readings{{"Receive Rate", 2.0}, {"Send Rate", 1.0},
                                                         {"Bytes Received", 51'001'000}, {"Bytes Sent", 9'500'000}}));
}

TEST_F(MonitorTest, InterfacesThatAreUpCountLoopbackDownAndFilterLayersDoNot) {
  InterfaceRow loopback = interface(1, "Loopback Pseudo-Interface 1");
  loopback.loopback = true;
  InterfaceRow down = interface(2, "Ethernet 2");
  down.up = false;
  InterfaceRow filter = interface(3, "Ethernet-WFP Native MAC Layer LightWeight Filter-0000");
  filter.filter = true;
  answers.interfaces.value = {loopback, down, filter, interface(4, "Ethernet"), interface(5, "Ethernet")};
  auto monitor = open();
  std::set<std::string> names;
  for (const auto& [name, readings] : pass(*monitor)) {
    if (name.rfind("Network", 0) == 0) names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"Network Ethernet", "Network Ethernet 2"}));
}

TEST_F(MonitorTest, DevicesThatComeAndGoAreFoundByTheNextRescanAndKeepTheirNames) {
  answers.interfaces.value = {interface(4, "Ethernet", 1'000'000), interface(5, "Ethernet", 0)};
  auto monitor = open();
  EXPECT_EQ(monitor->beginPass(), 5);  // CPU, memory, mains, two interfaces

  // An interface and a drive arrive; the rescan a second after the last finds them.
  answers.interfaces.value->push_back(interface(6, "Wi-Fi", 0));
  answers.drives[1] = {DiskCounters{}, {}};
  answers.time += 0.5;
  EXPECT_EQ(monitor->beginPass(), 5);
  answers.time += 0.5;
  Document document = pass(*monitor);
  EXPECT_EQ(document.count("Disk 1"), 1u);
  EXPECT_EQ(document.at("Network Wi-Fi"),
            (Readings{{"Receive Rate", 0.0}, {"Send Rate", 0.0}, {"Bytes Received", 0.0}, {"Bytes Sent", 0.0}}));

  // The first Ethernet leaves: gone from the document, and the second keeps
  // its name rather than taking the first one's.
  answers.interfaces.value->erase(answers.interfaces.value->begin());
  answers.time += 1.0;
  document = pass(*monitor);
  EXPECT_EQ(document.count("Network Ethernet"), 0u);
  EXPECT_EQ(document.count("Network Ethernet 2"), 1u);
  EXPECT_EQ(document.size(), 6u);
}

TEST_F(MonitorTest, APassKeepsTheDeviceListItBeganWithWhileAnotherPassRescans) {
  answers.interfaces.value = {interface(4, "Ethernet")};
  auto monitor = open();
  const int count = monitor->beginPass();
  ASSERT_EQ(monitor->device(count - 1)->name(), "Network Ethernet");

  // Another thread's pass rescans and finds a drive, which comes before the
  // interfaces in its list.
  answers.drives[0] = {DiskCounters{}, {}};
  answers.time += 1.0;
  std::string atSameIndexThere;
  std::thread other([&] {
    EXPECT_EQ(monitor->beginPass(), count + 1);
    atSameIndexThere = monitor->device(count - 1)->name();
  });
  other.join();
  EXPECT_EQ(atSameIndexThere, "Disk 0");
  EXPECT_EQ(monitor->device(count - 1)->name(), "Network Ethernet");
  EXPECT_EQ(monitor->device(count), nullptr);
  EXPECT_EQ(monitor->beginPass(), count + 1);  // this thread's next pass sees it too
}

TEST_F(MonitorTest, OldListsAreFreedAndAThreadOnOneMovesOnToTheLatest) {
  auto monitor = open();
  const int first = monitor->beginPass();
  std::thread other([&] { EXPECT_EQ(monitor->beginPass(), first); });  // keeps the first list
  other.join();
  // A list per change: an interface that comes and goes, many times.
  for (int change = 0; change < 40; ++change) {
    if (change % 2 == 0) answers.interfaces.value = {interface(9, "usb0")};
    else answers.interfaces.value->clear();
    answers.time += 1.0;
    monitor->beginPass();
  }
  EXPECT_FALSE(monitor->wantsTrim());
  answers.interfaces.value = {interface(9, "usb0")};
  answers.time += 1.0;
  const int latest = monitor->beginPass();
  ASSERT_EQ(latest, first + 1);
  // The first list is gone: the other thread now sees the latest one.
  std::thread after([&] { EXPECT_EQ(monitor->device(first)->name(), "Network usb0"); });
  after.join();
}

// A flag that threads wait for; the bound only ends a test that failed.
class Latch {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A system whose memory status, once armed, answers the next question only
// when released.
class SlowMemory : public RecordedSystem {
 public:
  using RecordedSystem::RecordedSystem;
  Reply<MemoryStatus> memory() override {
    if (armed.exchange(false)) {
      asked.open();
      released.wait();
    }
    return RecordedSystem::memory();
  }
  std::atomic<bool> armed{false};
  Latch asked, released;
};

TEST_F(MonitorTest, PassesGoOnWhileASlowRefreshHoldsADeviceOfAListTheyDrop) {
  auto owned = std::make_unique<SlowMemory>(answers);
  SlowMemory& system = *owned;
  auto monitor = std::make_unique<Monitor>(std::move(owned), gate, histories);
  system.armed = true;

  // A pass whose refresh of the memory hangs inside the system's answer.
  std::thread slow([&] {
    EntryGate::Inside inside(gate);
    const int count = monitor->beginPass();
    for (int i = 0; i < count; ++i) {
      if (monitor->device(i)->name() == "Memory") monitor->device(i)->refresh();
    }
  });
  ASSERT_TRUE(system.asked.wait());

  // Other passes, as the entries make them: an interface comes and goes,
  // and each change makes a list, far more than are kept.
  auto passes = std::async(std::launch::async, [&] {
    for (int change = 0; change < 40; ++change) {
      EntryGate::Inside inside(gate);
      if (change % 2 == 0) answers.interfaces.value = {interface(9, "usb0")};
      else answers.interfaces.value->clear();
      answers.time += 1.0;
      monitor->beginPass();
      Device* processor = monitor->device(0);
      processor->refresh();
      ReadingRecord record{};
      ASSERT_TRUE(processor->reading(kLoad, 0, record));
      EXPECT_STREQ(record.label, "Total Load");
    }
  });
  const bool wentOn = passes.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(wentOn) << "a pass was held until the slow refresh ended";
  // The list the slow pass began on is out of use, but not freed while
  // that pass may still use its device.
  EXPECT_TRUE(monitor->wantsTrim());
  system.released.open();
  slow.join();
  passes.get();

  // With the slow pass gone, the next two free them (a pass cannot free
  // what went out of use in the period it came in).
  for (int pass = 0; pass < 2; ++pass) {
    EntryGate::Inside inside(gate);
    monitor->beginPass();
  }
  EXPECT_FALSE(monitor->wantsTrim());
}

TEST_F(MonitorTest, ASampleAsksForTheInterfaceTableOnceHoweverManyInterfacesThereAreAndAPassNever) {
  for (std::uint64_t id = 1; id <= 50; ++id) answers.interfaces.value->push_back(interface(id, "veth" + std::to_string(id)));
  auto monitor = open();
  answers.time += 0.5;
  const int before = answers.asked["interfaces"];
  monitor->tick();
  EXPECT_EQ(answers.asked["interfaces"] - before, 1);
  EXPECT_EQ(pass(*monitor).size(), 53u);
  EXPECT_EQ(answers.asked["interfaces"] - before, 1);
}

TEST_F(MonitorTest, DisksGiveRatesAndBusyFromTheirPerformanceCountersAndSayWhyOthersAreMissing) {
  // Recorded from a Windows 10 laptop's NVMe drive, half a second apart.
  answers.drives[0] = {DiskCounters{41'259'915'264, 98'517'248'000, 1'913'284'920'512, 132'470'187'410'000'000}, {}};
  answers.drives[1] = Reply<DiskCounters>::failed("IOCTL_DISK_PERFORMANCE failed, error 50");
  auto monitor = open();
  answers.time += 0.25;  // half a second after open
  answers.drives[0] = {DiskCounters{41'259'915'264 + 25'000'000, 98'517'248'000 + 5'000'000,
                                    1'913'284'920'512 + 3'750'000, 132'470'187'410'000'000 + 5'000'000},
                       {}};
  monitor->tick();
  const Document document = pass(*monitor);
  EXPECT_EQ(document.at("Disk 0"), (Readings{{"Read Rate", 50.0}, {"Write Rate", 10.0}, {"Busy", 25.0},
                                             {"Bytes Read", 41'259'915'264 + 25'000'000},
                                             {"Bytes Written", 98'517'248'000 + 5'000'000}}));
  EXPECT_EQ(document.count("Disk 1"), 0u);
  EXPECT_NE(monitor->details().find("Sources not found:\n"), std::string::npos);
  EXPECT_NE(monitor->details().find("  \\\\.\\PhysicalDrive1 (IOCTL_DISK_PERFORMANCE failed, error 50)\n"),
            std::string::npos)
      << monitor->details();
  EXPECT_NE(monitor->details().find("  IOCTL_DISK_PERFORMANCE: disks 0 (\\\\.\\PhysicalDrive0 to 31)\n"),
            std::string::npos);
}

TEST_F(MonitorTest, EveryDiskTheSystemListsAndADiskThatTakesAFreedNumberStartsAHistoryOfItsOwn) {
  answers.driveListing = "the disk device interface";
  for (int n = 0; n < 40; ++n) {
    answers.drives[n] = {DiskCounters{1'000'000'000, 0, 0, 0}, {}};
    answers.drivePaths[n] = "\\\\?\\scsi#disk&ven_a#" + std::to_string(n);
  }
  auto monitor = open();
  Document document = pass(*monitor);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(document.count("Disk " + std::to_string(n)), 1u) << n;

  // Disk 3 leaves and another disk comes in under its number, with counters
  // far lower than the old one's.
  answers.drives[3] = {DiskCounters{5'000'000, 0, 0, 0}, {}};
  answers.drivePaths[3] = "\\\\?\\usbstor#disk&ven_b#1";
  answers.time += 1.0;
  monitor->tick();
  document = pass(*monitor);
  EXPECT_EQ(document.at("Disk 3").at("Bytes Read"), 5'000'000);
  EXPECT_EQ(document.at("Disk 3").at("Read Rate"), 0.0);
  answers.drives[3].value->bytesRead += 2'500'000;
  answers.time += 0.5;
  monitor->tick();
  document = pass(*monitor);
  EXPECT_EQ(document.at("Disk 3").at("Read Rate"), 5.0);
  EXPECT_NE(monitor->details().find("disks 0, 1, 2, 3, 4"), std::string::npos);
}

TEST_F(MonitorTest, ClocksAreLiveFromTheCountersOrCurrentMhzWhereTheyAreMissingAndDetailsSayWhich) {
  struct Case {
    const char* what;
    Reply<std::vector<double>> live;
    double core0, core1;
    const char* source;
  };
  const Case cases[] = {
      {"counters", {std::vector<double>{3410.5, 0}, {}}, 3410.5, -1,
       "  \\Processor Information counters: live clock of 2 processors\n"},
      {"no counters", Reply<std::vector<double>>::failed("counter not found, status 0xC0000BB9"), 2112, 1900,
       "  CallNtPowerInformation: clock of 2 processors (CurrentMhz)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedAnswers machine = answers;
    HistoryStore own;
    machine.liveClocks = c.live;
    Monitor monitor(std::make_unique<RecordedSystem>(machine), gate, own);
    const Readings cpu = pass(monitor).at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
    EXPECT_EQ(cpu.at("Core 0 Clock"), c.core0);
    // A processor the counters have no value for yet has no clock, not 0.
    if (c.core1 < 0) EXPECT_EQ(cpu.count("Core 1 Clock"), 0u);
    else EXPECT_EQ(cpu.at("Core 1 Clock"), c.core1);
    EXPECT_NE(monitor.details().find(c.source), std::string::npos) << monitor.details();
  }
}

TEST_F(MonitorTest, VolumesByLetterOrMountPathInGigabytesAndAVolumeWithoutAMediumLeftOut) {
  answers.volumes.value = {{"C:\\", false}, {"C:\\mnt\\data\\", false}, {"E:\\", false}, {"F:\\", false}};
  answers.volumeSpaces["C:\\"] = {VolumeSpace{true, 500'000'000'000, 125'000'000'000}, {}};
  answers.volumeSpaces["C:\\mnt\\data\\"] = {VolumeSpace{true, 2'000'000'000'000, 2'000'000'000'000}, {}};
  answers.volumeSpaces["E:\\"] = {VolumeSpace{false, 0, 0}, {}};  // a card reader without a card
  auto monitor = open();
  const Document document = pass(*monitor);
  EXPECT_EQ(document.at("Volume C:"), (Readings{{"Used Space", 375.0}, {"Free Space", 125.0}, {"Total Space", 500.0},
                                                {"Space Load", 75.0}}));
  EXPECT_EQ(document.at("Volume C:\\mnt\\data").at("Space Load"), 0.0);
  EXPECT_EQ(document.count("Volume E:"), 0u);
  // A volume whose question fails is there, without values, and the details say why.
  EXPECT_EQ(document.at("Volume F:"), Readings{});
  EXPECT_NE(monitor->details().find("  GetDiskFreeSpaceExW F: (error 3)\n"), std::string::npos) << monitor->details();
}

TEST_F(MonitorTest, ANetworkVolumeThatHangsHoldsNeitherThePassNorTheOtherVolumes) {
  answers.volumes.value = {{"C:\\", false}, {"Z:\\", true}};
  answers.volumeSpaces["C:\\"] = {VolumeSpace{true, 100'000'000'000, 50'000'000'000}, {}};
  answers.volumeSpaces["Z:\\"] = {VolumeSpace{true, 100'000'000'000, 10'000'000'000}, {}};
  answers.volumeHang->roots = {"Z:\\"};
  std::shared_ptr<VolumeHang> hang = answers.volumeHang;
  auto passes = std::async(std::launch::async, [&] {
    auto monitor = open();
    Document document = pass(*monitor);
    EXPECT_EQ(document.at("Volume Z:"), Readings{});
    EXPECT_EQ(document.at("Volume C:").at("Space Load"), 50.0);
    EXPECT_NE(monitor->details().find("  GetDiskFreeSpaceExW Z: (no answer yet)\n"), std::string::npos);
    // Later samples ask C: again, and not Z:, whose question is still under way.
    answers.volumeSpaces["C:\\"] = {VolumeSpace{true, 100'000'000'000, 25'000'000'000}, {}};
    for (int sample = 0; sample < 8; ++sample) {
      answers.time += kTickSeconds;
      monitor->tick();
    }
    EXPECT_GE(answers.asked["volumeSpace C:\\"], 2);
    EXPECT_EQ(answers.asked["volumeSpace Z:\\"], 1);
    for (int wait = 0; wait < 3000 && pass(*monitor).at("Volume C:").at("Space Load") != 75.0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(pass(*monitor).at("Volume C:").at("Space Load"), 75.0);
  });
  const bool wentOn = passes.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(wentOn) << "a pass waited for the hung volume";
  hang->release();
  passes.get();
}

TEST_F(MonitorTest, CommitChargeAndPageFilesBesideTheMemoryWhereTheSystemGivesThem) {
  answers.memory.value = MemoryStatus{16ull << 30, 4ull << 30};
  answers.commit = {CommitStatus{12ull << 30, 24ull << 30, 8ull << 30, 2ull << 30}, {}};
  auto monitor = open();
  EXPECT_EQ(pass(*monitor).at("Memory"),
            (Readings{{"Total Memory", 16.0}, {"Used Memory", 12.0}, {"Available Memory", 4.0}, {"Memory Load", 75.0},
                      {"Committed Memory", 12.0}, {"Commit Limit", 24.0}, {"Commit Load", 50.0},
                      {"Used Page File", 2.0}, {"Total Page File", 8.0}}));
  EXPECT_NE(monitor->details().find("  GetPerformanceInfo: commit charge and page files\n"), std::string::npos);
}

TEST_F(MonitorTest, VirtualAdaptersSayWhatTheyAreInTheDetailsUnderTheSystemsAliases) {
  InterfaceRow hyperV = interface(1, "vEthernet (WSL)");
  hyperV.hardware = false;
  hyperV.description = "Hyper-V Virtual Ethernet Adapter";
  InterfaceRow vpn = interface(2, "Corp VPN");
  vpn.hardware = false;
  vpn.type = 23;
  vpn.description = "WAN Miniport (IKEv2)";
  InterfaceRow capture = interface(3, "Npcap Loopback Adapter");
  capture.hardware = false;
  capture.description = "Npcap Loopback Adapter";
  InterfaceRow wired = interface(4, "Ethernet");
  wired.description = "Intel(R) Ethernet Connection I219-V";
  answers.interfaces.value = {hyperV, vpn, capture, wired};
  auto monitor = open();
  EXPECT_EQ(pass(*monitor).count("Network vEthernet (WSL)"), 1u);
  EXPECT_NE(monitor->details().find("  GetIfTable2: interfaces vEthernet (WSL) (Hyper-V virtual adapter), "
                                    "Corp VPN (VPN or tunnel), Npcap Loopback Adapter (packet-capture loopback), "
                                    "Ethernet\n"),
            std::string::npos)
      << monitor->details();
}

TEST(ProductName, Windows11WhereTheRegistryStillSaysWindows10) {
  EXPECT_EQ(productName("Windows 10 Pro", 22631), "Windows 11 Pro");
  EXPECT_EQ(productName("Windows 10 Pro", 22000), "Windows 11 Pro");
  EXPECT_EQ(productName("Windows 10 Pro", 19045), "Windows 10 Pro");
  EXPECT_EQ(productName("Windows Server 2022 Datacenter", 20348), "Windows Server 2022 Datacenter");
  EXPECT_EQ(productName("", 22631), "");
}

TEST_F(MonitorTest, ThermalZonesAreNamedByTheirInstanceInDegreesCelsius) {
  answers.thermalZones = {std::vector<ThermalZone>{{"\\_TZ.CPUZ", 323.15}, {"\\_TZ.THRM", 300.65}}, {}};
  auto monitor = open();
  EXPECT_EQ(pass(*monitor).at("Thermal Zones"),
            (Readings{{"CPUZ Temperature", 50.0}, {"THRM Temperature", 27.5}}));
  EXPECT_NE(monitor->details().find("\\Thermal Zone Information counters: 2 thermal zones"), std::string::npos);
}

TEST_F(MonitorTest, ZonesThatGiveOneLabelAreNumbered) {
  // Three instances, one label: "\\_TZ.CPUZ", "_TZ.CPUZ" and "CPU\0Z" (its
  // zero byte dropped) all give "CPUZ Temperature".
  using namespace std::string_literals;
  answers.thermalZones = {std::vector<ThermalZone>{{"\\_TZ.CPUZ", 323.15}, {"_TZ.CPUZ", 313.15}, {"CPU\0Z"s, 303.15}},
                          {}};
  auto monitor = open();
  EXPECT_EQ(pass(*monitor).at("Thermal Zones"),
            (Readings{{"CPUZ Temperature", 50.0}, {"CPUZ Temperature 2", 40.0}, {"CPUZ Temperature 3", 30.0}}));
}

TEST_F(MonitorTest, MemoryInGigabytesOf2To30BytesAndPercent) {
  answers.memory.value = MemoryStatus{16ull << 30, 4ull << 30};
  auto monitor = open();
  EXPECT_EQ(pass(*monitor).at("Memory"), (Readings{{"Total Memory", 16.0}, {"Used Memory", 12.0},
                                                   {"Available Memory", 4.0}, {"Memory Load", 75.0}}));
}

using Maybe = std::optional<double>;
PowerStatus status(std::optional<bool> ac, bool present, std::optional<bool> charging = std::nullopt,
                   Maybe percent = std::nullopt, Maybe remaining = std::nullopt, Maybe full = std::nullopt,
                   Maybe power = std::nullopt) {
  return PowerStatus{ac, present, charging, percent, remaining, full, power};
}

TEST(PowerStatus, TheAnswersOfTheSystemInUnits) {
  const std::uint32_t unknownRate = 0x80000000;
  struct Case {
    const char* what;
    PowerAnswer answer;
    PowerStatus expected;
  };
  const Case cases[] = {
      {"no battery", {1, 128, 255, BatteryState{}}, status(true, false)},
      {"no battery state, flags only", {0, 8, 64, std::nullopt}, status(false, true, true, 64.0)},
      {"charging", {1, 8, 50, BatteryState{true, true, 50'000, 25'000, 15'000}}, status(true, true, true, 50.0, 25.0, 50.0, 15.0)},
      {"discharging: the rate is negative",
       {0, 0, 80, BatteryState{true, false, 40'000, 32'000, static_cast<std::uint32_t>(-12'000)}},
       status(false, true, false, 80.0, 32.0, 40.0, 12.0)},
      {"no capacity and an unknown rate (wine's energy_* supplies)",
       {1, 1, 100, BatteryState{true, false, 0, 0, unknownRate}}, status(true, true, false, 100.0)},
      {"percent unknown: from the capacities", {255, 1, 255, BatteryState{true, false, 60'000, 15'000, unknownRate}},
       status(std::nullopt, true, false, 25.0, 15.0, 60.0)},
  };
  for (const Case& c : cases) {
    const PowerStatus s = interpretPower(c.answer);
    const PowerStatus& e = c.expected;
    EXPECT_EQ(s.acOnline, e.acOnline) << c.what;
    EXPECT_EQ(s.batteryPresent, e.batteryPresent) << c.what;
    EXPECT_EQ(s.charging, e.charging) << c.what;
    EXPECT_EQ(s.chargePercent, e.chargePercent) << c.what;
    EXPECT_EQ(s.remainingWh, e.remainingWh) << c.what;
    EXPECT_EQ(s.fullWh, e.fullWh) << c.what;
    EXPECT_EQ(s.powerW, e.powerW) << c.what;
  }
}

TEST_F(MonitorTest, TheBatteryAndTheMainsUnderTheLinuxLibrarysNames) {
  answers.power = {PowerAnswer{0, 0, 80, BatteryState{true, false, 40'000, 32'000, static_cast<std::uint32_t>(-12'000)}},
                   {}};
  auto monitor = open();
  const Document document = pass(*monitor);
  EXPECT_EQ(document.at("Power Supply AC"), (Readings{{"Online", 0.0}}));
  EXPECT_EQ(document.at("Battery 0"), (Readings{{"Charging", 0.0}, {"Charge Level", 80.0}, {"Remaining Energy", 32.0},
                                                {"Full Charge Energy", 40.0}, {"Power", 12.0}}));
}

TEST_F(MonitorTest, DetailsNameTheSystemTheDevicesAndTheSourcesFoundAndNot) {
  answers.processorClocks = Reply<std::vector<double>>::failed("not found in powrprof.dll");
  auto monitor = open();
  EXPECT_EQ(monitor->details(),
            "Windows sensors from system interfaces\n"
            "Windows: 10.0.19045 (Windows 10 Pro 22H2)\n"
            "CPU: Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz\n"
            "Devices: 3\n"
            "  Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz (9 readings)\n"
            "  Memory (4 readings)\n"
            "  Power Supply AC (1 readings)\n"
            "Sources found:\n"
            "  NtQuerySystemInformation: load of 2 processors\n"
            "  GlobalMemoryStatusEx: memory, 15.9 GiB\n"
            "Sources not found:\n"
            "  \\Processor Information counters (counter not found, status 0xC0000BB9)\n"
            "  CallNtPowerInformation (not found in powrprof.dll)\n"
            "  GetPerformanceInfo (not found in kernel32.dll)\n"
            "  \\Thermal Zone Information counters (counter not found)\n"
            "  GetSystemPowerStatus (no battery)\n"
            "  \\\\.\\PhysicalDrive0 to 31 (no drive opens)\n"
            "  FindFirstVolumeW (no volume with a medium)\n"
            "  GetIfTable2 (no interface up but loopback)\n"
            "  NVIDIA management library (not read on this system)\n"
            "  \\GPU Engine and \\GPU Adapter Memory counters (not read on this system)\n");
}

TEST_F(MonitorTest, NamesAreValidUtf8AndNeverOnesAStatusPassScreensOut) {
  answers.facts.processorName = "Drive: a CPU";
  answers.interfaces.value = {interface(1, "e\xff" "1"), interface(2, "e\xfe" "1")};
  auto monitor = open();
  const Document document = pass(*monitor);
  EXPECT_EQ(document.count("Sensors Drive: a CPU"), 1u);
  EXPECT_EQ(document.count("Network e1"), 1u);
  EXPECT_EQ(document.count("Network e1 2"), 1u);
}

TEST_F(MonitorTest, AReadingWhoseSourceFailsHasNoValueUntilItAnswersAgain) {
  answers.interfaces.value = {interface(1, "eth0", 1'000'000)};
  auto monitor = open();
  const Readings memory = pass(*monitor).at("Memory");
  ASSERT_EQ(memory.size(), 4u);
  answers.memory = Reply<MemoryStatus>::failed("error 5");
  answers.processorTimes = Reply<std::vector<ProcessorTimes>>::failed("status 0xC0000001");
  answers.interfaces = Reply<std::vector<InterfaceRow>>::failed("error 50");
  answers.time += 0.5;
  monitor->tick();
  Document document = pass(*monitor);
  EXPECT_EQ(document.at("Memory"), Readings{});
  EXPECT_EQ(document.at("Network eth0"), Readings{});
  const Readings cpu = document.at("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
  EXPECT_EQ(cpu.count("Total Load") + cpu.count("Core 0 Load") + cpu.count("Busy Time"), 0u);
  EXPECT_EQ(cpu.count("Core 0 Clock"), 1u);  // its own source still answers

  answers.memory.value = MemoryStatus{16ull << 30, 4ull << 30};
  answers.interfaces.value = {interface(1, "eth0", 2'000'000)};
  answers.time += 0.5;
  monitor->tick();
  document = pass(*monitor);
  EXPECT_EQ(document.at("Memory").size(), 4u);
  EXPECT_DOUBLE_EQ(document.at("Network eth0").at("Bytes Received"), 2'000'000);
}

TEST_F(MonitorTest, ProcessorsOfEveryGroupAreCoresNumberedFlatAndSplitIntoDevicesPastOnesRoom) {
  struct Case {
    std::size_t processors;
    std::vector<std::string> devices;
  };
  const std::string model = "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz";
  const Case cases[] = {
      {48 + 16, {model}},
      // Four readings a core: 128 of them do not fit one device beside its totals.
      {64 + 64, {model, model + " Cores 64-127"}},
      {256, {model, model + " Cores 64-127", model + " Cores 128-191", model + " Cores 192-255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processors);
    RecordedAnswers machine = answers;
    HistoryStore own;
    machine.processorTimes.value = std::vector<ProcessorTimes>(c.processors, ProcessorTimes{1'000'000, 3'000'000, 1'000'000});
    machine.processorClocks.value = std::vector<double>(c.processors, 3000);
    Monitor monitor(std::make_unique<RecordedSystem>(machine), gate, own);
    const Document document = pass(monitor);
    std::size_t cores = 0;
    for (const std::string& name : c.devices) {
      ASSERT_EQ(document.count(name), 1u) << name;
      for (std::size_t p = 0; p < c.processors; ++p) {
        const std::string core = "Core " + std::to_string(p);
        if (!document.at(name).count(core + " Load")) continue;
        ++cores;
        EXPECT_DOUBLE_EQ(document.at(name).at(core + " Load"), 75.0);
        EXPECT_DOUBLE_EQ(document.at(name).at(core + " Clock"), 3000);
        EXPECT_DOUBLE_EQ(document.at(name).at(core + " Total Time"), 0.4);
      }
    }
    EXPECT_EQ(cores, c.processors);
    EXPECT_DOUBLE_EQ(document.at(model).at("Total Time"), 0.4 * static_cast<double>(c.processors));
  }
}

}  // namespace
}  // namespace senscope::windows_monitor
