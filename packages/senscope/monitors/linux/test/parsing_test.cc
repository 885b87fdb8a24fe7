// The parsers of sysfs and procfs text, and the change rates built on them:
// what they take, and the garbage they refuse.
#include <gtest/gtest.h>

#include <limits>

#include "counter_window.h"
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
  EXPECT_EQ(stat.processors.at(0).busy, 16u);
  EXPECT_EQ(stat.processors.at(0).total, 116u);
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
  const auto info = parseMemInfo("MemTotal: 100 kB\nHugePages_Total: 3\nOdd: 5 MB\nBad: x kB\nNoColon 5 kB\n");
  EXPECT_EQ(info, (std::map<std::string, std::uint64_t>{{"MemTotal", 100}, {"HugePages_Total", 3}}));
}

TEST(DiskStats, SectorsAndBusyTime) {
  const auto disks = parseDiskStats(
      "   8 0 sda 1 2 300 4 5 6 700 8 9 1000 11\n"   // 14 fields: before Linux 4.18
      "   8 1 sdb 1 2 3\n"
      "   8 2 sdc 1 2 3 4 5 6 7 8 9 x 11\n");
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks.at("sda").sectorsRead, 300u);
  EXPECT_EQ(disks.at("sda").sectorsWritten, 700u);
  EXPECT_EQ(disks.at("sda").busyMillis, 1000u);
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
  EXPECT_EQ(interfaces[0].first, "eth1");
  EXPECT_EQ(interfaces[0].second.bytesReceived, 123u);
  EXPECT_EQ(interfaces[0].second.bytesSent, 456u);
  EXPECT_EQ(interfaces[1].first, "eth0");
}

TEST(Uptime, FirstFieldInSeconds) {
  EXPECT_EQ(parseUptime("801.65 11633.38\n"), 801.65);
  EXPECT_EQ(parseUptime("-1 2\n"), std::nullopt);
  EXPECT_EQ(parseUptime(""), std::nullopt);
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

}  // namespace
}  // namespace senscope::linux_monitor
