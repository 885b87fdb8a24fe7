#include "library_gate.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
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

TEST(LibraryGate, QueuedJobRunsNowWhenFree) {
  LibraryGate gate;
  std::thread::id ranOn;
  EXPECT_TRUE(gate.runOrQueue([&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A job asked for while a section is open does not wait: it runs on the
// thread that closes the section, before any exclusive work asked for later,
// and sections opened meanwhile wait for both.
TEST(LibraryGate, QueuedJobRunsWhenTheGateFreesInOrder) {
  LibraryGate gate;
  std::mutex logMutex;
  std::vector<std::string> log;
  auto note = [&](const std::string& entry) {
    std::lock_guard<std::mutex> lock(logMutex);
    log.push_back(entry);
  };
  std::atomic<bool> release{false};
  std::atomic<bool> sectionOpen{false};
  std::thread::id jobThread;
  std::thread reader([&] {
    LibraryGate::Shared section(gate);
    sectionOpen.store(true);
    while (!release.load()) std::this_thread::yield();
    note("reader leaves");
  });
  while (!sectionOpen.load()) std::this_thread::yield();

  EXPECT_FALSE(gate.runOrQueue([&] {
    jobThread = std::this_thread::get_id();
    note("close");
  }));
  note("queued");
  std::thread reopen([&] {
    LibraryGate::Exclusive alone(gate);
    note("reopen");
  });
  std::thread lateReader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    LibraryGate::Shared section(gate);
    note("late reader");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  release.store(true);
  const std::thread::id readerThread = reader.get_id();
  reader.join();
  reopen.join();
  lateReader.join();

  EXPECT_EQ(jobThread, readerThread);
  EXPECT_EQ(log, (std::vector<std::string>{"queued", "reader leaves", "close", "reopen", "late reader"}));
}

}  // namespace
}  // namespace senscope
