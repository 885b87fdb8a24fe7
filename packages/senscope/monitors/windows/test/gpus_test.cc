// GPUs in the Windows library: the GPU counters taken together per adapter
// (processes summed per engine, the busiest engine the load), adapters named
// by their LUID, the counters collected at most once a second, their absence
// told; NVIDIA's GPUs through the management library's stand-in, and a card
// both read shown once, as the management library's device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "entry_gate.h"
#include "gpu_counters.h"
#include "recorded_system.h"
#include "status_pass.h"

namespace senscope::windows_monitor {
namespace {

TEST(GpuCounters, InstanceNamesOfTheDocumentedFormsAndNoOthers) {
  struct Case {
    const char* name;
    bool parsed;
    const char* adapter;
    const char* engine;
  };
  const Case cases[] = {
      {"pid_10472_luid_0x00000000_0x0000F814_phys_0_eng_0_engtype_3D", true, "0x00000000_0x0000f814 phys 0", "0"},
      {"pid_4_luid_0x00000001_0x0000a0b1_phys_1_eng_12_engtype_VideoDecode", true, "0x00000001_0x0000a0b1 phys 1", "12"},
      {"luid_0x00000000_0x0000F814_phys_0", true, "0x00000000_0x0000f814 phys 0", ""},
      {"pid_1_luid_0x0000_0x0000F814_phys_0_eng_0_engtype_3D", false, "", ""},       // short LUID part
      {"pid_1_luid_0x00000000_0x0000F8ZZ_phys_0_eng_0_engtype_3D", false, "", ""},   // not hex
      {"pid_1_luid_0x00000000_0x0000F814_eng_0_engtype_3D", false, "", ""},          // no physical adapter
      {"_Total", false, "", ""},
      {"", false, "", ""},
      {"luid_0x00000000_0x0000F8", false, "", ""},  // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<GpuInstance> instance = parseGpuInstance(c.name);
    ASSERT_EQ(instance.has_value(), c.parsed);
    if (!c.parsed) continue;
    EXPECT_EQ(instance->adapter, c.adapter);
    EXPECT_EQ(instance->engine, c.engine);
  }
}

TEST(GpuCounters, ProcessesAddUpPerEngineAndTheBusiestEngineIsTheAdaptersLoad) {
  GpuCounterAnswer answer;
  answer.engineUtilization = {
      {"pid_1_luid_0x00000000_0x0000F814_phys_0_eng_0_engtype_3D", 30},
      {"pid_2_luid_0x00000000_0x0000F814_phys_0_eng_0_engtype_3D", 25},  // 55 on the 3D engine
      {"pid_1_luid_0x00000000_0x0000F814_phys_0_eng_3_engtype_VideoDecode", 40},
      {"pid_3_luid_0x00000000_0x0000F814_phys_0_eng_5_engtype_Copy", 20},
      {"pid_3_luid_0x00000000_0x0000F814_phys_0_eng_5_engtype_Copy", -5},   // a wrong answer, left out
      // A second adapter whose processes add up past 100: clamped.
      {"pid_1_luid_0x00000000_0x00012345_phys_0_eng_0_engtype_3D", 70},
      {"pid_2_luid_0x00000000_0x00012345_phys_0_eng_0_engtype_3D", 45},
      {"garbage", 99},
  };
  answer.dedicatedUsage = {{"luid_0x00000000_0x0000F814_phys_0", 2147483648.0},
                           {"luid_0x00000000_0x00009999_phys_0", 1024}};  // memory only: an adapter too
  answer.sharedUsage = {{"luid_0x00000000_0x0000F814_phys_0", 1073741824.0}};
  const std::vector<GpuAdapterLoad> adapters = adapterLoads(answer);
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0].adapter, "0x00000000_0x0000f814 phys 0");
  EXPECT_DOUBLE_EQ(*adapters[0].load, 55);
  EXPECT_DOUBLE_EQ(*adapters[0].dedicatedBytes, 2147483648.0);
  EXPECT_DOUBLE_EQ(*adapters[0].sharedBytes, 1073741824.0);
  EXPECT_DOUBLE_EQ(*adapters[1].load, 100);
  EXPECT_FALSE(adapters[1].dedicatedBytes);
  EXPECT_FALSE(adapters[2].load);
  EXPECT_DOUBLE_EQ(*adapters[2].dedicatedBytes, 1024);
}

TEST(GpuCounters, AdaptersAreMatchedToTheManagementLibrarysGpusByPciIdsOneEach) {
  using Ids = monitor_common::NvmlPciIds;
  const Ids rtx3080{0x10de, 0x2206, 0x38951462};
  const Ids otherBoard{0x10de, 0x2206, 0x40011043};  // the same chip on another maker's board
  const std::map<std::string, GpuAdapterDescription> descriptions = {
      {"0x00000000_0x0000a001", {"NVIDIA GeForce RTX 3080", 0x10de, 0x2206, 0x38951462}},
      {"0x00000000_0x0000a002", {"NVIDIA GeForce RTX 3080", 0x10de, 0x2206, 0x38951462}},
      {"0x00000000_0x0000a003", {"AMD Radeon RX 6800", 0x1002, 0x73bf, 0x0e3a1002}},
  };
  auto adapter = [](const char* luid, int phys) {
    return GpuAdapterLoad{std::string(luid) + " phys " + std::to_string(phys), luid, 10.0, std::nullopt, std::nullopt};
  };
  const std::vector<GpuAdapterLoad> two = {adapter("0x00000000_0x0000a001", 0), adapter("0x00000000_0x0000a002", 0),
                                           adapter("0x00000000_0x0000a003", 0)};
  const std::vector<GpuAdapterLoad> linked = {adapter("0x00000000_0x0000a001", 0), adapter("0x00000000_0x0000a001", 1)};
  const std::vector<GpuAdapterLoad> undescribed = {adapter("0x00000000_0x0000ffff", 0)};
  struct Case {
    const char* what;
    const std::vector<GpuAdapterLoad>& adapters;
    std::vector<Ids> gpus;
    std::set<std::string> matched;
  };
  const Case cases[] = {
      {"two identical cards, both read", two, {rtx3080, rtx3080}, {"0x00000000_0x0000a001 phys 0", "0x00000000_0x0000a002 phys 0"}},
      {"two identical cards, one read: one adapter left", two, {rtx3080}, {"0x00000000_0x0000a001 phys 0"}},
      {"no GPUs read", two, {}, {}},
      {"another board's subsystem", two, {otherBoard}, {}},
      {"a linked pair under one LUID", linked, {rtx3080, rtx3080}, {"0x00000000_0x0000a001 phys 0", "0x00000000_0x0000a001 phys 1"}},
      {"an adapter DXGI does not describe", undescribed, {rtx3080}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(adaptersOfGpus(c.adapters, descriptions, c.gpus), c.matched);
  }
}

// Recorded answers with GPU counters, counting how often they were collected.
class GpuSystem : public RecordedSystem {
 public:
  GpuSystem(RecordedAnswers& answers, Reply<GpuCounterAnswer>& gpus, int& collected, bool nvidia)
      : RecordedSystem(answers), gpus_(gpus), collected_(collected), nvidia_(nvidia) {}
  Reply<GpuCounterAnswer> gpuCounters() override {
    ++collected_;
    return gpus_;
  }
  monitor_common::NvmlSession* nvmlSession() override {
    return nvidia_ ? &monitor_common::NvmlSession::process() : nullptr;
  }

 private:
  Reply<GpuCounterAnswer>& gpus_;
  int& collected_;
  bool nvidia_;
};

class GpuMonitorTest : public ::testing::Test {
 protected:
  std::unique_ptr<Monitor> open() {
    return std::make_unique<Monitor>(std::make_unique<GpuSystem>(answers, gpus, collected, nvidia), gate, histories);
  }
  EntryGate gate;
  HistoryStore histories;
  RecordedAnswers answers;
  Reply<GpuCounterAnswer> gpus{GpuCounterAnswer{}, {}};
  int collected = 0;
  bool nvidia = false;  // the process's management-library session, started once per process
};

TEST_F(GpuMonitorTest, AnAdapterPerLuidNamedAsTheSystemNamesItWithLoadAndMemoryCollectedOnceASecond) {
  GpuCounterAnswer& counters = *gpus.value;
  counters.engineUtilization = {{"pid_8_luid_0x00000000_0x0000F814_phys_0_eng_0_engtype_3D", 42},
                                {"pid_8_luid_0x00000000_0x0000BEEF_phys_0_eng_1_engtype_Compute", 7}};
  counters.dedicatedUsage = {{"luid_0x00000000_0x0000F814_phys_0", 3221225472.0}};
  counters.sharedUsage = {{"luid_0x00000000_0x0000F814_phys_0", 536870912.0}};
  counters.adapters = {{"0x00000000_0x0000f814", {"AMD Radeon RX 6800", 0x1002, 0x73bf, 0x0e3a1002}}};
  auto monitor = open();
  Document document = pass(*monitor);
  EXPECT_EQ(document.at("AMD Radeon RX 6800"),
            (Readings{{"GPU Load", 42}, {"Dedicated Memory", 3}, {"Shared Memory", 0.5}}));
  // An adapter the system gave no name: its LUID.
  EXPECT_EQ(document.at("GPU 0x00000000_0x0000beef"), (Readings{{"GPU Load", 7}}));
  EXPECT_NE(monitor->details().find("\\GPU Engine and \\GPU Adapter Memory counters: 2 GPU adapters"), std::string::npos)
      << monitor->details();
  // Many passes within the second: one collect between them, then a new one.
  const int before = collected;
  counters.engineUtilization[0].value = 90;
  for (int i = 0; i < 5; ++i) document = pass(*monitor);
  EXPECT_LE(collected - before, 1);
  answers.time += 1.5;
  document = pass(*monitor);
  EXPECT_DOUBLE_EQ(document.at("AMD Radeon RX 6800").at("GPU Load"), 90);
}

TEST_F(GpuMonitorTest, WithoutTheCountersNoAdapterAndTheDetailsSayWhy) {
  gpus = Reply<GpuCounterAnswer>::failed("counter not found, status 0xC0000BB9");
  auto monitor = open();
  const Document document = pass(*monitor);
  for (const auto& [name, readings] : document) EXPECT_EQ(readings.count("GPU Load"), 0u) << name;
  EXPECT_NE(monitor->details().find("\\GPU Engine and \\GPU Adapter Memory counters (counter not found, status 0xC0000BB9)"),
            std::string::npos)
      << monitor->details();
}

// The management library's stand-in, loaded by the same code path as on
// Linux: the session starts at the first scan and its GPUs come with a rescan.
TEST_F(GpuMonitorTest, NvidiaGpusThroughTheManagementLibraryComeWithARescan) {
  const std::string script = ::testing::TempDir() + "nvml-windows-test.json";
  std::ofstream(script) << R"({"gpus": [{"name": "NVIDIA GeForce RTX 3060", "uuid": "GPU-w1", "temperature": 55,
      "power": 80500, "unsupported": ["fans"], "fans": [1]}]})";
  setenv("SENSCOPE_NVML_LIBRARY", NVML_STANDIN, 1);
  setenv("SENSCOPE_NVML_SCRIPT", script.c_str(), 1);
  nvidia = true;
  auto monitor = open();
  if (monitor->details().find("libnvidia-ml") != std::string::npos) {
    GTEST_SKIP() << "the session of this process started in an earlier test: run this one alone, as ctest does";
  }
  Document document;
  for (int tries = 0; tries < 200 && !document.count("NVIDIA GeForce RTX 3060"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    answers.time += 1.5;  // past the rescan spacing
    document = pass(*monitor);
  }
  ASSERT_EQ(document.count("NVIDIA GeForce RTX 3060"), 1u) << monitor->details();
  EXPECT_EQ(document.at("NVIDIA GeForce RTX 3060"), (Readings{{"GPU Temperature", 55}, {"GPU Power", 80.5}}));
  EXPECT_NE(monitor->details().find("NVIDIA management library: 1 NVIDIA GPUs"), std::string::npos) << monitor->details();
}

// A card the management library and the counters both read. The session is
// the process's, started once: each of these tests runs alone, as ctest runs
// them, and is skipped where an earlier test of the process started it.
class NvidiaJoinTest : public GpuMonitorTest {
 protected:
  // The stand-in's script, and the monitor opened on it; false where the
  // session started before this test.
  bool openWith(const std::string& script, const char* library = NVML_STANDIN) {
    const std::string file = ::testing::TempDir() + "nvml-join-test.json";
    std::ofstream(file) << script;
    setenv("SENSCOPE_NVML_LIBRARY", library, 1);
    setenv("SENSCOPE_NVML_SCRIPT", file.c_str(), 1);
    nvidia = true;
    monitor = open();
    return monitor->details().find("libnvidia-ml") == std::string::npos;
  }
  // Passes past the rescan spacing until the details say `until`. Every pass
  // sees devices that agree with its count, and GPU loads from `before`
  // devices until then and from `after` devices from then on: the rescan
  // that finds the GPUs swaps the adapters for them at once.
  Document passUntil(const std::string& until, std::size_t before, std::size_t after) {
    for (int tries = 0; tries < 200; ++tries) {
      std::size_t loads = 0;
      Document document = checkedPass(loads);
      if (monitor->details().find(until) != std::string::npos) {
        EXPECT_EQ(loads, after) << monitor->details();
        return document;
      }
      EXPECT_EQ(loads, before) << monitor->details();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      answers.time += 1.5;
    }
    ADD_FAILURE() << "never came: " << until << "\n" << monitor->details();
    return {};
  }
  // A pass, with how many of its devices have a GPU load.
  Document checkedPass(std::size_t& loads) {
    const int count = monitor->beginPass();
    for (int i = 0; i < count; ++i) EXPECT_NE(monitor->device(i), nullptr) << i;
    Document document = pass(*monitor);
    EXPECT_EQ(document.size(), static_cast<std::size_t>(count));
    loads = 0;
    for (const auto& [name, readings] : document) loads += readings.count("GPU Load");
    return document;
  }
  Document checkedPass() {
    std::size_t loads = 0;
    return checkedPass(loads);
  }
  void counters(const std::vector<std::pair<std::string, GpuAdapterDescription>>& adapters) {
    int pid = 1;
    for (const auto& [luid, description] : adapters) {
      const std::string low = luid.substr(13);
      gpus.value->engineUtilization.push_back({"pid_" + std::to_string(pid++) + "_luid_0x00000000_0x" + low + "_phys_0_eng_0_engtype_3D", 71});
      gpus.value->dedicatedUsage.push_back({"luid_0x00000000_0x" + low + "_phys_0", 1073741824.0});
      gpus.value->adapters[luid] = description;
    }
  }
  std::unique_ptr<Monitor> monitor;
};

const GpuAdapterDescription kRtx3060{"NVIDIA GeForce RTX 3060", 0x10de, 0x2504, 0x397d1462};
const GpuAdapterDescription kRx6800{"AMD Radeon RX 6800", 0x1002, 0x73bf, 0x0e3a1002};
const char* const kRtx3060Pci = R"("pci": {"vendor": "0x10de", "device": "0x2504", "subSystem": "0x397d1462"})";

TEST_F(NvidiaJoinTest, ACardBothReadIsTheManagementLibrarysDeviceOnceItStartsAndTheAdapterUntilThen) {
  counters({{"0x00000000_0x0000f814", kRtx3060}});
  if (!openWith(std::string(R"({"gpus": [{"name": "NVIDIA GeForce RTX 3060", "uuid": "GPU-j1", "temperature": 50,
      "utilization": {"gpu": 40, "memory": 10}, "memory": {"total": 12884901888, "used": 3221225472}, )") +
                kRtx3060Pci + "}]}")) {
    GTEST_SKIP() << "the session of this process started in an earlier test";
  }
  // The open's scan finds the session starting: the counters' adapter stands in.
  Document document = checkedPass();
  EXPECT_EQ(document.at("NVIDIA GeForce RTX 3060"), (Readings{{"GPU Load", 71}, {"Dedicated Memory", 1}}));
  document = passUntil("NVIDIA management library: 1 NVIDIA GPUs", 1, 1);
  // The rescan that found the GPU dropped the adapter: one device, the
  // library's, with the name both give (not numbered as a twin).
  ASSERT_EQ(document.count("NVIDIA GeForce RTX 3060"), 1u) << monitor->details();
  EXPECT_EQ(document.at("NVIDIA GeForce RTX 3060"),
            (Readings{{"GPU Temperature", 50}, {"GPU Load", 40}, {"Memory Controller Load", 10}, {"Used Memory", 3},
                      {"Total Memory", 12}}));
  EXPECT_NE(monitor->details().find("\\GPU Engine and \\GPU Adapter Memory counters: read through the NVIDIA management "
                                    "library instead: NVIDIA GeForce RTX 3060 (0x00000000_0x0000f814 phys 0)"),
            std::string::npos)
      << monitor->details();
  // And so it stays at later rescans.
  answers.time += 1.5;
  std::size_t loads = 0;
  EXPECT_EQ(checkedPass(loads).count("NVIDIA GeForce RTX 3060"), 1u);
  EXPECT_EQ(loads, 1u);
}

TEST_F(NvidiaJoinTest, TwoIdenticalNvidiaCardsAreTheLibrarysTwoDevicesAndAnAmdAdapterStays) {
  counters({{"0x00000000_0x0000a001", kRtx3060}, {"0x00000000_0x0000a002", kRx6800}, {"0x00000000_0x0000a003", kRtx3060}});
  const std::string gpu = std::string(R"({"name": "NVIDIA GeForce RTX 3060", "utilization": {"gpu": 5, "memory": 1}, )") + kRtx3060Pci;
  if (!openWith(R"({"gpus": [)" + gpu + R"(, "uuid": "GPU-a"}, )" + gpu + R"(, "uuid": "GPU-b"}]})")) {
    GTEST_SKIP() << "the session of this process started in an earlier test";
  }
  const Document document = passUntil("NVIDIA management library: 2 NVIDIA GPUs", 3, 3);
  std::size_t nvidia = 0;
  for (const auto& [name, readings] : document) {
    if (name.rfind("NVIDIA GeForce RTX 3060", 0) != 0) continue;
    ++nvidia;
    EXPECT_EQ(readings, (Readings{{"GPU Load", 5}, {"Memory Controller Load", 1}})) << name;
  }
  EXPECT_EQ(nvidia, 2u) << monitor->details();
  EXPECT_EQ(document.at("AMD Radeon RX 6800"), (Readings{{"GPU Load", 71}, {"Dedicated Memory", 1}}));
  EXPECT_NE(monitor->details().find("instead: NVIDIA GeForce RTX 3060 (0x00000000_0x0000a001 phys 0), "
                                    "NVIDIA GeForce RTX 3060 (0x00000000_0x0000a003 phys 0)\n"),
            std::string::npos)
      << monitor->details();
}

// Better twice than never: a GPU without PCI ids leaves its adapter in, and
// of identical cards only as many adapters go as GPUs gave their ids.
TEST_F(NvidiaJoinTest, AGpuWhosePciInformationFailsOrIsUnsupportedLeavesAnAdapterIn) {
  counters({{"0x00000000_0x0000a001", kRtx3060}, {"0x00000000_0x0000a002", kRtx3060}, {"0x00000000_0x0000a003", kRtx3060}});
  if (!openWith(std::string(R"({"gpus": [
      {"name": "NVIDIA GeForce RTX 3060", "uuid": "GPU-unsupported", "temperature": 40, "unsupported": ["pci"], )") +
                kRtx3060Pci + R"(},
      {"name": "NVIDIA GeForce RTX 3060", "uuid": "GPU-fails", "temperature": 41,
       "pci": {"vendor": "0x10de", "device": "0x2504", "subSystem": "0x397d1462", "result": 999}},
      {"name": "NVIDIA GeForce RTX 3060", "uuid": "GPU-ids", "temperature": 42, )" + kRtx3060Pci + "}]}")) {
    GTEST_SKIP() << "the session of this process started in an earlier test";
  }
  // The library's GPUs here give no load: two adapters' loads in the end.
  const Document document = passUntil("NVIDIA management library: 3 NVIDIA GPUs", 3, 2);
  std::size_t library = 0, adapters = 0;
  for (const auto& [name, readings] : document) {
    library += readings.count("GPU Temperature");
    adapters += readings.count("Dedicated Memory");
  }
  EXPECT_EQ(library, 3u);
  EXPECT_EQ(adapters, 2u) << monitor->details();
  EXPECT_NE(monitor->details().find("instead: NVIDIA GeForce RTX 3060 (0x00000000_0x0000a001 phys 0)\n"), std::string::npos)
      << monitor->details();
}

// Where the management library is missing or fails to start, the counters'
// adapter is the card's only device, at every rescan.
class NvidiaJoinFallbackTest : public NvidiaJoinTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NvidiaJoinFallbackTest, TheAdapterStaysWithoutTheManagementLibrary) {
  counters({{"0x00000000_0x0000f814", kRtx3060}});
  const std::string gpu = std::string(R"({"name": "NVIDIA GeForce RTX 3060", "uuid": "GPU-f", )") + kRtx3060Pci + "}";
  const bool absent = std::string(GetParam()) == "absent";
  const bool fresh = absent ? openWith(R"({"gpus": [)" + gpu + "]}", "/nonexistent/libnvidia-ml-standin.so")
                            : openWith(R"({"init": 9, "gpus": [)" + gpu + "]}");
  if (!fresh) GTEST_SKIP() << "the session of this process started in an earlier test";
  const Document document = passUntil("NVIDIA management library (no NVIDIA GPUs", 1, 1);
  EXPECT_EQ(document.at("NVIDIA GeForce RTX 3060"), (Readings{{"GPU Load", 71}, {"Dedicated Memory", 1}}));
  answers.time += 1.5;
  EXPECT_EQ(checkedPass().at("NVIDIA GeForce RTX 3060"), (Readings{{"GPU Load", 71}, {"Dedicated Memory", 1}}));
  EXPECT_EQ(monitor->details().find("instead"), std::string::npos) << monitor->details();
}

INSTANTIATE_TEST_SUITE_P(LibraryAbsentOrDriverNotLoaded, NvidiaJoinFallbackTest, ::testing::Values("absent", "init"));

}  // namespace
}  // namespace senscope::windows_monitor
