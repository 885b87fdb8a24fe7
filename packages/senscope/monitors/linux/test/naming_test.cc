// Labels and device names: unique under the keys the status document gives
// them, clear of the names a status pass screens out, within the record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <set>
#include <string>
#include <utility>

#include "clean_names.h"
#include "device.h"
#include "registry.h"

namespace senscope::linux_monitor {
namespace {

class FixedDevice : public Device {
 public:
  explicit FixedDevice(std::string name) : Device(std::move(name)) {}
  std::optional<std::size_t> reading(Kind kind, const std::string& label) { return add(kind, label, "V"); }
  std::string label(std::size_t index) {
    ReadingRecord record{};
    for (std::int32_t kind = 1; kind <= 8; ++kind) {
      if (Device::reading(kind, static_cast<std::int32_t>(index), record)) return record.label;
    }
    return "(none)";
  }

 protected:
  void sample(Values& values) override {
    for (auto& value : values) value = 1.0;
  }
};

TEST(Labels, UniqueUnderTheirDocumentKeys) {
  FixedDevice device("D");
  device.reading(kVoltage, "Vcore");
  device.reading(kVoltage, "Vcore");
  device.reading(kFan, "CPU");            // shown as "Fan CPU"
  device.reading(kOther, "Fan CPU");      // would collide with it
  device.reading(kTemperature, "CPU");    // not a fan: its own key
  device.refresh();
  EXPECT_EQ(device.label(0), "Vcore");
  EXPECT_EQ(device.label(1), "Vcore 2");
  EXPECT_EQ(device.label(2), "CPU");
  EXPECT_EQ(device.label(3), "Fan CPU 2");
  EXPECT_EQ(device.label(4), "CPU");
}

TEST(Labels, OneKindPerIndexAndAtMost512Readings) {
  FixedDevice device("D");
  for (int i = 0; i < 600; ++i) device.reading(kLoad, "L");
  EXPECT_EQ(device.readingCount(), 512u);
  device.refresh();
  ReadingRecord record{};
  EXPECT_FALSE(device.Device::reading(kVoltage, 0, record));
  EXPECT_EQ(record.valid, 0) << "a miss leaves the record alone";
  EXPECT_TRUE(device.Device::reading(kLoad, 511, record));
  EXPECT_FALSE(device.Device::reading(kLoad, 512, record));
  EXPECT_FALSE(device.Device::reading(kLoad, -1, record));
}

TEST(Labels, ValuesOnlyAfterARefresh) {
  FixedDevice device("D");
  device.reading(kVoltage, "V");
  ReadingRecord record{};
  EXPECT_FALSE(device.Device::reading(kVoltage, 0, record));
  device.refresh();
  EXPECT_TRUE(device.Device::reading(kVoltage, 0, record));
  EXPECT_EQ(record.value, 1.0);
  EXPECT_STREQ(record.unit, "V");
}

TEST(Labels, LongLabelsFitTheRecordWithRoomForANumber) {
  FixedDevice device("D");
  const std::string longLabel(200, 'x');
  device.reading(kVoltage, longLabel);
  device.reading(kVoltage, longLabel);
  device.refresh();
  const std::string first = device.label(0), second = device.label(1);
  EXPECT_LT(second.size(), kLabelBytes);
  EXPECT_NE(first, second);
}

TEST(DeviceNames, UniqueAndNeverScreened) {
  Registry registry;
  for (const char* name : {"nvme", "nvme", "S.M.A.R.T.: x", "Drive: y", "Corsair Commander CORE", "Drive:", ""}) {
    auto device = std::make_unique<FixedDevice>(name);
    device->reading(kVoltage, "V");
    registry.add(std::move(device));
  }
  registry.add(std::make_unique<FixedDevice>("no readings"));
  ASSERT_EQ(registry.count(), 7);
  const char* expected[] = {"nvme", "nvme 2", "Sensors S.M.A.R.T.: x", "Sensors Drive: y",
                            "Sensors Corsair Commander CORE", "Sensors Drive:", "Device"};
  for (int i = 0; i < registry.count(); ++i) EXPECT_EQ(registry.device(i)->name(), expected[i]);
  EXPECT_EQ(registry.device(7), nullptr);

  // Names past the pass's 256-byte area are cut first, so they stay unique.
  for (int i = 0; i < 2; ++i) {
    auto device = std::make_unique<FixedDevice>(std::string(300, 'n'));
    device->reading(kVoltage, "V");
    registry.add(std::move(device));
  }
  EXPECT_EQ(registry.device(7)->name(), std::string(240, 'n'));
  EXPECT_EQ(registry.device(8)->name(), std::string(240, 'n') + " 2");
  EXPECT_EQ(registry.device(-1), nullptr);
}

TEST(DeviceNames, ManyTwinsAndNumberedLookalikesStayUnique) {
  Registry registry;
  const auto add = [&](const std::string& name) {
    auto device = std::make_unique<FixedDevice>(name);
    device->reading(kVoltage, "V");
    registry.add(std::move(device));
  };
  add("chip 3");  // a name that looks like a twin's number
  for (int i = 0; i < 5000; ++i) add("chip");
  add("chip 2");
  std::set<std::string> names;
  for (int i = 0; i < registry.count(); ++i) names.insert(registry.device(i)->name());
  EXPECT_EQ(names.size(), 5002u);
  EXPECT_EQ(registry.device(1)->name(), "chip");
  EXPECT_EQ(registry.device(2)->name(), "chip 2");
  EXPECT_EQ(registry.device(3)->name(), "chip 4");  // "chip 3" was taken
  EXPECT_EQ(registry.device(5001)->name(), "chip 2 2");
}

TEST(NamesFromFiles, ValidUtf8WithoutControlBytes) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"twin\0a"s, "twin a"},
      {"\0hidden"s, "hidden"},
      {"\0"s, ""},
      {"chip\xff\xfe", "chip"},
      {"CPU\xb0", "CPU"},
      {"a\t\n b\x7f", "a b"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},                // a valid two-byte sequence stays
      {"\xc0\xaf/", "/"},                           // an overlong form goes
      {"\xed\xa0\x80x", "x"},                       // so does a surrogate
      {"\xf4\x90\x80\x80y", "y"},                   // and a code point past U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},     // four bytes stay
      {"\xe2\x82", ""},                              // a sequence cut short goes
  };
  for (const auto& [given, clean] : cases) EXPECT_EQ(cleanName(given), clean) << given;
  EXPECT_EQ(cleanText("a\0b\nc\xff"s), "a b\nc");
  for (const std::string& bad : {""s, "."s, ".."s, "a/b"s, "../x"s, "a\0b"s}) {
    EXPECT_FALSE(isPlainEntryName(bad)) << bad;
  }
  EXPECT_TRUE(isPlainEntryName("eth0"));
  EXPECT_TRUE(isPlainEntryName("..."));
}

}  // namespace
}  // namespace senscope::linux_monitor
