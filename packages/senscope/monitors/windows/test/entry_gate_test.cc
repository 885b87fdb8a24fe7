// The gate between open/close and the other entries.
#include "entry_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace senscope::windows_monitor {
namespace {

using namespace std::chrono_literals;

TEST(EntryGate, AReplacementWaitsForCallersInsideAndHoldsNewOnesOut) {
  EntryGate gate;
  std::atomic<bool> inside{false}, leave{false}, replaced{false}, entered{false};
  std::thread caller([&] {
    EntryGate::Inside in(gate);
    inside = true;
    while (!leave) std::this_thread::yield();
    EXPECT_FALSE(replaced) << "the replacement went ahead while a caller was inside";
  });
  while (!inside) std::this_thread::yield();

  std::atomic<bool> alone{false}, release{false};
  std::thread replacer([&] {
    EntryGate::Alone only(gate);
    replaced = true;
    alone = true;
    while (!release) std::this_thread::yield();
  });
  std::this_thread::sleep_for(50ms);
  leave = true;
  caller.join();
  while (!alone) std::this_thread::yield();

  std::thread late([&] {
    EntryGate::Inside in(gate);
    entered = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(entered) << "a caller came in during the replacement";
  release = true;
  replacer.join();
  late.join();
  EXPECT_TRUE(entered);
}

TEST(EntryGate, APeriodIsLeftOnceItHasEndedAndItsCallersAndEarlierOnesHaveGone) {
  EntryGate gate;
  const std::uint64_t first = gate.period();
  auto early = std::make_unique<EntryGate::Inside>(gate);
  EXPECT_FALSE(gate.left(first)) << "callers may still come in during the current period";
  ASSERT_TRUE(gate.advance());
  EXPECT_FALSE(gate.left(first)) << "a caller of it is inside";

  EntryGate::Inside later(gate);  // comes in during the second period
  EXPECT_FALSE(gate.advance()) << "a third period would count its callers with the first one's";
  early.reset();
  EXPECT_TRUE(gate.left(first));
  ASSERT_TRUE(gate.advance());
  EXPECT_FALSE(gate.left(first + 1)) << "its caller is still inside";
  EXPECT_TRUE(gate.left(first));
}

TEST(EntryGate, ACallerOfTheSecondPeriodDoesNotHoldTheFirstOne) {
  EntryGate gate;
  const std::uint64_t first = gate.period();
  ASSERT_TRUE(gate.advance());
  EntryGate::Inside inside(gate);
  EXPECT_TRUE(gate.left(first));
  EXPECT_FALSE(gate.left(first + 1));
}

}  // namespace
}  // namespace senscope::windows_monitor
