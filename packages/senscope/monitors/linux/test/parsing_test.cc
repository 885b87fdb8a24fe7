// The parsers of sysfs and procfs text, and the change rates built on them:
// what they take, and the garbage they refuse.
#include <gtest/gtest.h>

#include <limits>

#include "counter_window.h"
#include "monitor_common/utf8_text.h"
#include "proc_parsers.h"
#include "text_parsing.h"

namespace senscope::linux_monitor {
namespace {

TEST(NumberParsing, TakesWholeFieldsAndRefusesTheRest) {
  EXPECT_EQ(parseNumber(" 45000\n"), 45000.0);
  EXPECT_EQ(parseNumber("+1.5"), 1.5);
  EXPECT_EQ(parseNumber("-12"), -12.0);
  for (const char* bad : {"", " ", "12abc", "nan", "inf", "-inf", "1e400", "0x10", "1 2", "--1"}) {
    EXPECT_EQ(parseNumber(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parseUnsigned("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  for (const char* bad : {"18446744073709551616", "-1", "1.0", "", "+1"}) {
    EXPECT_EQ(parseUnsigned(bad), std::nullopt) << bad;
  }
}

TEST(Names, NaturalOrderAndNumberedPrefixes) {
  EXPECT_TRUE(naturalLess("hwmon2", "hwmon10"));
  EXPECT_FALSE(naturalLess("hwmon10", "hwmon2"));
  EXPECT_FALSE(naturalLess("cpu1", "cpu1"));
  EXPECT_TRUE(naturalLess("cpu", "cpu0"));
  EXPECT_TRUE(naturalLess("a01", "a1"));  // equal value: a total order all the same
  EXPECT_EQ(numberAfter("cpu12", "cpu"), 12);
  for (const char* bad : {"cpu", "cpufreq", "cpu-1", "cpu1x", "cpu99999999999"}) {
    EXPECT_EQ(numberAfter(bad, "cpu"), std::nullopt) << bad;
  }
}

TEST(Names, ClippingKeepsWholeUtf8Sequences) {
  using monitor_common::clipUtf8;
  EXPECT_EQ(clipUtf8("a\xC2\xB0" "C", 2), "a");
  EXPECT_EQ(clipUtf8("a\xC2\xB0" "C", 3), "a\xC2\xB0");
  EXPECT_EQ(clipUtf8("\xE2\x82\xAC", 2), "");
  EXPECT_EQ(clipUtf8("short", 99), "short");
}

TEST(ProcStat, BusyAndTotalJiffies) {
  const ProcStat stat = parseProcStat(
      "cpu  10 1 5 100 4 2 3 6 9 9\n"
      "cpu0 10 1 5 100\n"          // an old kernel: four fields
      "cpu1 1 2 3\n"               // too short: left out
      "cpux 1 2 3 4\n"
      "cpu2 1 2 x 4\n"
      "intr 5 6 7\n");
  ASSERT_TRUE(stat.all);
  EXPECT_EQ(stat.all->busy, 10u + 1 + 5 + 2 + 3 + 6);  // guest time is already in user
  EXPECT_EQ(stat.all->total, stat.all->busy + 100 + 4);
  ASSERT_EQ(stat.processors.size(), 1u);
  std::size_t hint = 5;
  ASSERT_NE(stat.find(0, hint), nullptr);
  EXPECT_EQ(stat.find(0, hint)->busy, 16u);
  EXPECT_EQ(stat.find(0, hint)->total, 116u);
  EXPECT_EQ(hint, 0u);
  EXPECT_EQ(stat.find(1, hint), nullptr);
}

// Counters near 2^64 (a broken or hostile file) never wrap to a small sum:
// past 64 bits, busy and total are halved alike and keep the share the
// counters say; real sums are exact.
TEST(ProcStat, SumsPast64BitsKeepTheirShareInsteadOfWrapping) {
  constexpr std::uint64_t k2To63 = std::uint64_t{1} << 63;
  const struct {
    const char* line;
    std::uint64_t busy, total;
    double load;  // since boot, in percent
  } cases[] = {
      {"cpu0 18446744073709551615 1 0 100", k2To63, k2To63 + 50, 100},           // user + nice: 2^64
      {"cpu0 9223372036854775808 9223372036854775808 0 0", k2To63, k2To63, 100},  // two halves: 2^64
      {"cpu0 0 0 0 0 0 0 18446744073709551615 1", k2To63, k2To63, 100},           // softirq + steal
      {"cpu0 18446744073709551615 2 0 18446744073709551615", k2To63 / 2, k2To63, 50},  // as busy as idle
      {"cpu0 3 0 0 18446744073709551615", 1, k2To63 + 1, 100.0 / (k2To63 + 1.0)},      // busy + idle
      {"cpu0 1 2 3 4 18446744073709551615 6 7 8", 13, k2To63 + 15, 1300.0 / k2To63},   // idle + iowait
      {"cpu0 10 1 5 100 4 2 3 6", 27, 131, 2700.0 / 131},                              // real counters, exact
  };
  for (const auto& c : cases) {
    const ProcStat stat = parseProcStat(c.line);
    std::size_t hint = 0;
    const CpuTimes* times = stat.find(0, hint);
    ASSERT_NE(times, nullptr) << c.line;
    EXPECT_EQ(times->busy, c.busy) << c.line;
    EXPECT_EQ(times->total, c.total) << c.line;
    CounterWindow window;
    EXPECT_DOUBLE_EQ(CounterWindow::loadPercent(window.add({1.0, times->busy, times->total})), c.load) << c.line;
  }
}

TEST(ProcStat, ProcessorsByNumberEachOnce) {
  const ProcStat stat = parseProcStat("cpu3 1 0 0 1\ncpu1 2 0 0 1\ncpu10 3 0 0 1\ncpu1 9 0 0 1\n");
  std::vector<int> numbers;
  for (const auto& [n, times] : stat.processors) numbers.push_back(n);
  EXPECT_EQ(numbers, (std::vector<int>{1, 3, 10}));
  std::size_t hint = 0;
  ASSERT_NE(stat.find(10, hint), nullptr);
  EXPECT_EQ(stat.find(10, hint)->busy, 3u);
  EXPECT_EQ(hint, 2u);
  EXPECT_EQ(stat.find(1, hint)->busy, 2u);  // the first line of a number counts
}

TEST(CpuInfo, ModelAndClocksByProcessor) {
  const CpuInfo x86 = parseCpuInfo(
      "cpu MHz : 999\n"  // before any processor line: belongs to none
      "processor\t: 0\nmodel name\t: Model A\ncpu MHz\t\t: 1800.5\n\n"
      "processor\t: 1\nmodel name\t: Model B\ncpu MHz\t\t: -5\n\n"
      "processor\t: 2\ncpu MHz\t\t: 2200\n");
  EXPECT_EQ(x86.model, "Model A");
  EXPECT_EQ(x86.processors, 3);
  EXPECT_EQ(x86.mhz, (std::map<int, double>{{0, 1800.5}, {2, 2200}}));
  const CpuInfo arm = parseCpuInfo("processor : 0\nBogoMIPS : 50\n\nHardware : Board X\n");
  EXPECT_EQ(arm.model, "Board X");
  EXPECT_TRUE(arm.mhz.empty());
}

TEST(MemInfo, KilobyteFieldsOnly) {
  const MemInfo info = parseMemInfo(
      "MemTotal: 100 kB\nMemFree:  7\nBuffers: 5 MB\nCached: x kB\nSwapTotal 5 kB\nSwapFree: 1 2 kB\n"
      "MemAvailable:    40 kB\n");
  EXPECT_EQ(info.memTotal, 100u);
  EXPECT_EQ(info.memFree, 7u);
  EXPECT_EQ(info.memAvailable, 40u);
  EXPECT_EQ(info.buffers, std::nullopt);
  EXPECT_EQ(info.cached, std::nullopt);
  EXPECT_EQ(info.swapTotal, std::nullopt);
  EXPECT_EQ(info.swapFree, std::nullopt);
}

TEST(DiskStats, SectorsAndBusyTime) {
  const auto disks = parseDiskStats(
      "   8 0 sda 1 2 300 4 5 6 700 8 9 1000 11\n"   // 14 fields: before Linux 4.18
      "   8 1 sdb 1 2 3\n"
      "   8 2 sdc 1 2 3 4 5 6 7 8 9 x 11\n");
  ASSERT_EQ(disks.size(), 1u);
  ASSERT_NE(disks.find("sda"), nullptr);
  EXPECT_EQ(disks.find("sda")->sectorsRead, 300u);
  EXPECT_EQ(disks.find("sda")->sectorsWritten, 700u);
  EXPECT_EQ(disks.find("sda")->busyMillis, 1000u);
  EXPECT_EQ(disks.find("sdb"), nullptr);
}

TEST(NetDev, InterfacesInOrderHeadersSkipped) {
  const auto interfaces = parseNetDev(
      "Inter-|   Receive |  Transmit\n"
      " face |bytes packets|bytes packets\n"
      "  eth1:123 1 0 0 0 0 0 0 456 2 0 0 0 0 0 0\n"  // big counters run into the colon
      "  eth0: 7 1 0 0 0 0 0 0 8 2 0 0 0 0 0 0\n"
      "  bad: 1 2 3\n"
      "   : 1 2 3 4 5 6 7 8 9\n");
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces.rows()[0].name, "eth1");
  EXPECT_EQ(interfaces.rows()[0].counters.bytesReceived, 123u);
  EXPECT_EQ(interfaces.rows()[0].counters.bytesSent, 456u);
  EXPECT_EQ(interfaces.rows()[1].name, "eth0");
}

// A hint follows its row when the kernel's order changes, and a name that is
// gone is nothing, wherever the hint points.
TEST(NamedRows, HintsFollowTheirRows) {
  const NetDev before = parseNetDev("a: 1 0 0 0 0 0 0 0 2\nb: 3 0 0 0 0 0 0 0 4\nc: 5 0 0 0 0 0 0 0 6\n");
  const NetDev after = parseNetDev("c: 7 0 0 0 0 0 0 0 8\na: 9 0 0 0 0 0 0 0 10\n");
  std::size_t a = 0, b = 1, c = 2;
  EXPECT_EQ(before.find("a", a)->bytesReceived, 1u);
  EXPECT_EQ(before.find("c", c)->bytesSent, 6u);
  EXPECT_EQ(after.find("a", a)->bytesReceived, 9u);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(after.find("c", c)->bytesReceived, 7u);
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(after.find("b", b), nullptr);
  std::size_t far = 99;
  EXPECT_EQ(after.find("a", far)->bytesSent, 10u);
}

TEST(CounterWindow, SinceTheStartWhileYoungerThanAWindowThenTheLatestSecond) {
  CounterWindow window;
  auto rate = [&](double time, std::uint64_t count) {
    return CounterWindow::ratePerSecond(window.add({time, count, 0}), 1.0);
  };
  EXPECT_EQ(rate(10.0, 1000), 0.0);   // the start: no time yet, rate 0
  EXPECT_EQ(rate(10.5, 1500), 1000.0);
  EXPECT_EQ(rate(11.0, 3000), 2000.0);  // 2000 over the whole second since the start
  // From now on, the newest sample at least a second old is the start:
  // 11.0 - 10.0 at 12.0 (1000 in 1 s)...
  EXPECT_EQ(rate(12.0, 4000), 1000.0);
  // ...and a refresh 10 ms later still spans a full second, from 11.0.
  EXPECT_NEAR(rate(12.01, 4000), 1000.0 / 1.01, 1e-9);
  // A sample older than the newest (a slow caller's read) gets the newest answer.
  EXPECT_NEAR(rate(11.5, 9999), 1000.0 / 1.01, 1e-9);
}

TEST(CounterWindow, ACounterThatStepsBackStartsAgainWithNoRate) {
  CounterWindow window;
  window.add({1.0, 5000, 0});
  window.add({2.0, 9000, 0});
  EXPECT_EQ(CounterWindow::ratePerSecond(window.add({3.0, 100, 0}), 1.0), 0.0);  // a reset or wrap
  EXPECT_EQ(CounterWindow::ratePerSecond(window.add({3.5, 600, 0}), 1.0), 1000.0);
}

// The totals start from the kernel's counter and only grow: a step back
// (reset, wrap, either counter) adds nothing and the total goes on from there;
// a sample older than the newest adds nothing; past 2^64 the total stays at
// its top rather than wrap.
TEST(CounterWindow, TotalsStartFromTheCounterAndNeverStepBack) {
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  struct Step {
    double time;
    std::uint64_t count, base;
    std::uint64_t totalCount, totalBase;
  };
  const std::vector<std::vector<Step>> cases = {
      {{1.0, 5000, 100, 5000, 100}, {2.0, 9000, 300, 9000, 300},
       {3.0, 100, 400, 9000, 300},     // the count reset: nothing added, not even the base's 100
       {3.5, 600, 450, 9500, 350},     // then its changes from the reset on
       {3.2, 99999, 99999, 9500, 350},  // an older read
       {4.0, 600, 10, 9500, 350},      // the base wrapped
       {4.5, 700, 20, 9600, 360}},
      {{1.0, 4294967000u, 0, 4294967000u, 0}, {2.0, 200, 0, 4294967000u, 0}, {3.0, 500, 0, 4294967300u, 0}},
      {{1.0, kTop - 10, 0, kTop - 10, 0}, {2.0, kTop, 0, kTop, 0}, {3.0, 5, 0, kTop, 0}, {4.0, 100, 0, kTop, 0}},
  };
  for (const std::vector<Step>& steps : cases) {
    CounterWindow window;
    for (const Step& step : steps) {
      const CounterWindow::Change change = window.add({step.time, step.count, step.base});
      EXPECT_EQ(change.totalCount, step.totalCount) << "count " << step.count << " at " << step.time;
      EXPECT_EQ(change.totalBase, step.totalBase) << "base " << step.base << " at " << step.time;
    }
  }
}

TEST(CounterWindow, LoadsOverTheWindowOrSinceBootWhenNoBaseMoved) {
  CounterWindow window;
  const auto load = [&](double time, std::uint64_t busy, std::uint64_t total) {
    return CounterWindow::loadPercent(window.add({time, busy, total}));
  };
  EXPECT_EQ(load(1.0, 250, 1000), 25.0);   // one sample: busy since boot
  EXPECT_EQ(load(1.2, 250, 1000), 25.0);   // a copied tree whose files never move
  EXPECT_EQ(load(1.4, 350, 1100), 100.0);  // 100 of 100 jiffies since the start
  CounterWindow idle;
  EXPECT_EQ(CounterWindow::loadPercent(idle.add({1.0, 0, 0})), 0.0);  // no jiffy yet
}

TEST(CounterWindow, CallersAtAnyRatesSeeTheSameFigure) {
  // One counter moves 100 a second; a fast caller adds a sample every 10 ms.
  // Whoever asks at a moment gets the change over the latest second.
  CounterWindow window;
  std::uint64_t count = 0;
  double answer = 0;
  for (int step = 0; step <= 500; ++step) {
    count += 1;  // 1 per 10 ms
    answer = CounterWindow::ratePerSecond(window.add({step * 0.01, count, 0}), 1.0);
  }
  EXPECT_NEAR(answer, 100.0, 100.0 / 16);  // samples closer than a sixteenth of a second are thinned
}

// The window holds its samples in a fixed ring: however callers space their
// refreshes, the answer still spans at least a second once the history does,
// and the rate it gives is the counter's.
TEST(CounterWindow, AnySpacingOfRefreshesKeepsAFullSecond) {
  const std::vector<std::vector<double>> spacings = {
      {0.001}, {0.03}, {0.0624}, {0.0624, 0.0001}, {0.0001, 0.0624, 0.0312}, {0.2}, {1.5}};
  for (const std::vector<double>& steps : spacings) {
    CounterWindow window;
    double time = 100.0;
    for (int i = 0; i < 2000 && time < 106.0; ++i) {
      time += steps[static_cast<std::size_t>(i) % steps.size()];
      const auto count = static_cast<std::uint64_t>(time * 1000.0);  // 1000 a second
      const CounterWindow::Change change = window.add({time, count, 0});
      if (time >= 101.6) {
        EXPECT_GE(change.seconds, 1.0) << "steps from " << steps.front() << " at " << time;
        EXPECT_NEAR(CounterWindow::ratePerSecond(change, 1.0), 1000.0, 1.0);
      }
    }
  }
}

}  // namespace
}  // namespace senscope::linux_monitor
