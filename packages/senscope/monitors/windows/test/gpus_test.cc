// GPUs in the Windows library: the GPU counters taken together per adapter
// (processes summed per engine, the busiest engine the load), adapters named
// by their LUID, the counters collected at most once a second, their absence
// told; and NVIDIA's GPUs through the management library's stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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
  counters.adapterNames = {{"0x00000000_0x0000f814", "AMD Radeon RX 6800"}};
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

}  // namespace
}  // namespace senscope::windows_monitor
