#include "library_gate.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace senscope {
namespace {

// Several threads make shared calls while others take exclusive sections;
// every section checks that nobody else is inside.
TEST(LibraryGate, ExclusiveSectionsNeverOverlapOtherCalls) {
  LibraryGate gate;
  std::atomic<int> sharedInside{0};
  std::atomic<int> exclusiveInside{0};
  std::atomic<int> violations{0};
  std::atomic<int> maxShared{0};
  std::atomic<bool> stop{false};

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        LibraryGate::Shared call(gate);
        const int now = sharedInside.fetch_add(1) + 1;
        int seen = maxShared.load();
        while (now > seen && !maxShared.compare_exchange_weak(seen, now)) {
        }
        if (exclusiveInside.load() != 0) violations.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        sharedInside.fetch_sub(1);
      }
    });
  }
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        LibraryGate::Exclusive alone(gate);
        if (exclusiveInside.fetch_add(1) != 0 || sharedInside.load() != 0) {
          violations.fetch_add(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(10));
        exclusiveInside.fetch_sub(1);
      }
    });
  }
  threads[4].join();
  threads[5].join();
  stop.store(true);
  for (int t = 0; t < 4; ++t) threads[t].join();

  EXPECT_EQ(violations.load(), 0);
  EXPECT_GT(maxShared.load(), 1) << "shared calls should be able to overlap";
}

}  // namespace
}  // namespace senscope
