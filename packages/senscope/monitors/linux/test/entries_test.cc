// The seven entries called as the addon calls them, and out of order: on a
// library never opened, after a close, and with indices that name nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reading_record.h"

extern "C" {
std::int32_t ordinal_564(std::uint32_t flags);
void ordinal_712();
void ordinal_945(char* area, std::int32_t* size);
std::int32_t ordinal_397();
void ordinal_268(std::int32_t device);
void ordinal_538(std::int32_t device, char* area, std::int32_t size);
std::int32_t ordinal_871(std::int32_t kind, std::int32_t device, std::int32_t index, senscope::ReadingRecord* record);
}

namespace {

// Every entry but open and close, on device index `device`: what a caller
// that holds no device sees.
void expectNothingAt(std::int32_t device) {
  ordinal_268(device);
  char name[256];
  std::memset(name, 'x', sizeof name);
  ordinal_538(device, name, sizeof name);
  EXPECT_EQ(name[0], '\0') << "device " << device;
  senscope::ReadingRecord record{};
  for (std::int32_t kind = 1; kind <= 8; ++kind) {
    EXPECT_EQ(ordinal_871(kind, device, 0, &record), 0);
  }
  EXPECT_EQ(record.valid, 0);
}

void expectClosed() {
  EXPECT_EQ(ordinal_397(), 0);
  std::int32_t size = -1;
  ordinal_945(nullptr, &size);
  EXPECT_EQ(size, 0);
  char area[4] = {'x', 'x', 'x', 'x'};
  size = sizeof area;
  ordinal_945(area, &size);
  EXPECT_EQ(area[0], '\0');
  for (std::int32_t device : {0, 1, -1, 1 << 30}) expectNothingAt(device);
}

TEST(Entries, SafeBeforeOpenAfterCloseAndOutOfRange) {
  ordinal_712();  // closing what was never opened
  expectClosed();

  ASSERT_EQ(setenv("SENSCOPE_ROOT", LINUX_MACHINE_TREE, 1), 0);
  ASSERT_EQ(ordinal_564(0), 0);
  const std::int32_t count = ordinal_397();
  ASSERT_GT(count, 0);
  expectNothingAt(count);
  expectNothingAt(-1);
  ordinal_538(0, nullptr, 256);  // no area: nothing written, no crash
  ordinal_538(0, nullptr, 0);
  EXPECT_EQ(ordinal_871(1, 0, 0, nullptr), 0);
  ordinal_945(nullptr, nullptr);

  ordinal_712();
  expectClosed();
  ordinal_712();
  expectClosed();
}

}  // namespace
