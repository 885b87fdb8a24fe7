#include "fixed_text.h"

#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace senscope {
namespace {

// Every area is followed by bytes that are not zero, so a read past its end
// would show in the text.
struct AreaCase {
  const char* name;
  std::string area;
  std::string expected;
};

class TextInAreaTest : public testing::TestWithParam<AreaCase> {};

TEST_P(TextInAreaTest, StopsAtTheFirstZeroOrTheAreaEnd) {
  const AreaCase& c = GetParam();
  std::array<char, 64> memory;
  memory.fill('#');
  std::memcpy(memory.data(), c.area.data(), c.area.size());
  EXPECT_EQ(textInArea(memory.data(), c.area.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, TextInAreaTest,
    testing::Values(AreaCase{"FullAreaWithoutZero", "ABCDEFGH", "ABCDEFGH"},
                    AreaCase{"ZeroInTheMiddle", std::string("ABC\0EFGH", 8), "ABC"},
                    AreaCase{"ZeroFirst", std::string("\0BCDEFGH", 8), ""},
                    AreaCase{"EmptyArea", "", ""},
                    AreaCase{"HighBytesKept", "\xb0\xc2\xff", "\xb0\xc2\xff"}),
    [](const testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

}  // namespace
}  // namespace senscope
