// Processor times of every group, numbered flat in group order, whatever
// group the calling thread is in, over fake machines that answer as the
// documented calls do: the plain query for the caller's group only, the
// per-group form for the group asked, groups of different sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "processor_groups.h"

namespace senscope::windows_monitor {
namespace {

constexpr std::int32_t kNotImplemented = static_cast<std::int32_t>(0xC0000002);
constexpr std::int32_t kInfoLengthMismatch = static_cast<std::int32_t>(0xC0000004);

// Processor p of the machine (flat) has idle time p, kernel 1000 + p, user 7.
class FakeGroups : public ProcessorGroupCalls {
 public:
  explicit FakeGroups(std::vector<unsigned> sizes) : sizes_(std::move(sizes)) {}

  unsigned groupCount() override { return static_cast<unsigned>(sizes_.size()); }
  unsigned groupSize(unsigned group) override { return group < sizes_.size() ? sizes_[group] : 0; }
  bool hasGroupQuery() override { return groupQuery; }
  std::int32_t queryGroup(unsigned group, void* records, std::uint32_t bytes, std::uint32_t& written) override {
    if (groupQueryRefused) return kNotImplemented;
    return answer(group, records, bytes, written);
  }
  // The calling thread's group: a pool thread that lands in a different
  // group on every call, unless the thread was moved into one.
  std::int32_t queryThreadGroup(void* records, std::uint32_t bytes, std::uint32_t& written) override {
    const unsigned group = moved_ >= 0 ? static_cast<unsigned>(moved_) : (hops_++ % groupCount());
    return answer(group, records, bytes, written);
  }
  bool moveToGroup(unsigned group) override {
    if (!movable) return false;
    moved_ = static_cast<int>(group);
    return true;
  }

  bool groupQuery = true;
  bool groupQueryRefused = false;
  bool movable = true;

 private:
  std::int32_t answer(unsigned group, void* records, std::uint32_t bytes, std::uint32_t& written) {
    written = 0;
    const std::uint32_t needed = sizes_[group] * sizeof(ProcessorPerformanceRecord);
    if (bytes < needed) {
      written = needed;
      return kInfoLengthMismatch;
    }
    unsigned first = 0;
    for (unsigned g = 0; g < group; ++g) first += sizes_[g];
    auto* out = static_cast<ProcessorPerformanceRecord*>(records);
    for (unsigned i = 0; i < sizes_[group]; ++i) {
      out[i] = ProcessorPerformanceRecord{};
      out[i].idleTime = first + i;
      out[i].kernelTime = 1000 + first + i;
      out[i].userTime = 7;
    }
    written = needed;
    return 0;
  }

  std::vector<unsigned> sizes_;
  unsigned hops_ = 0;
  int moved_ = -1;
};

void expectFlatInGroupOrder(const Reply<std::vector<ProcessorTimes>>& reply, std::size_t count) {
  ASSERT_TRUE(reply.value) << reply.failure;
  ASSERT_EQ(reply.value->size(), count);
  for (std::size_t p = 0; p < count; ++p) {
    EXPECT_EQ((*reply.value)[p].idle, p);
    EXPECT_EQ((*reply.value)[p].kernel, 1000 + p);
  }
}

TEST(ProcessorGroups, EveryProcessorOfEveryGroupInGroupOrderWhicheverGroupTheCallerIsIn) {
  struct Case {
    const char* what;
    std::vector<unsigned> sizes;
    bool groupQuery, refused;
  };
  const Case cases[] = {
      {"two groups of 64, per-group query", {64, 64}, true, false},
      {"48 + 16, per-group query", {48, 16}, true, false},
      {"48 + 16, no per-group query: the thread is moved into each", {48, 16}, false, false},
      {"2 x 64, the per-group query refuses the class", {64, 64}, true, true},
      {"one group of 8", {8}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeGroups machine(c.sizes);
    machine.groupQuery = c.groupQuery;
    machine.groupQueryRefused = c.refused;
    std::size_t count = 0;
    for (unsigned size : c.sizes) count += size;
    // Asked again and again, as passes on different threads do: never a mix.
    for (int pass = 0; pass < 3; ++pass) expectFlatInGroupOrder(readAllProcessorGroups(machine), count);
  }
}

TEST(ProcessorGroups, NoAnswerRatherThanOneGroupsTimesInPlaceOfAnothers) {
  FakeGroups machine({48, 16});
  machine.groupQuery = false;
  machine.movable = false;
  const auto reply = readAllProcessorGroups(machine);
  EXPECT_FALSE(reply.value);
  EXPECT_EQ(reply.failure, "cannot move into processor group 0");
}

TEST(ProcessorGroups, TheSizesOfTheGroupsOrOneGroupWhenTheSystemGivesNone) {
  FakeGroups two({48, 16});
  EXPECT_EQ(processorGroupSizes(two, 4), (std::vector<unsigned>{48, 16}));
  FakeGroups none({});
  EXPECT_EQ(processorGroupSizes(none, 4), (std::vector<unsigned>{4}));
}

}  // namespace
}  // namespace senscope::windows_monitor
