// The gate between open/close and the other entries.
#include "entry_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace senscope::windows_monitor
