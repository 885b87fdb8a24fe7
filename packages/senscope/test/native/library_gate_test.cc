#include "library_gate.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace senscope {
namespace {

class Log {
 public:
  void note(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
  }
  std::vector<std::string> entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Several threads make shared calls while others queue jobs and wait for
// them; every job checks that nobody else is inside.
TEST(LibraryGate, JobsNeverOverlapOtherCalls) {
  LibraryGate gate;
  std::atomic<int> sharedInside{0};
  std::atomic<int> exclusiveInside{0};
  std::atomic<int> violations{0};
  std::atomic<int> maxShared{0};
  std::atomic<bool> stop{false};

  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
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
  std::vector<std::thread> closers;
  for (int t = 0; t < 2; ++t) {
    closers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto ticket = gate.queue([&] {
          if (exclusiveInside.fetch_add(1) != 0 || sharedInside.load() != 0) violations.fetch_add(1);
          std::this_thread::sleep_for(std::chrono::microseconds(10));
          exclusiveInside.fetch_sub(1);
        });
        gate.waitFor(*ticket);
      }
    });
  }
  for (std::thread& closer : closers) closer.join();
  stop.store(true);
  for (std::thread& reader : readers) reader.join();

  EXPECT_EQ(violations.load(), 0);
  EXPECT_GT(maxShared.load(), 1) << "shared calls should be able to overlap";
}

// A job queued while a section is open does not run on the queueing thread:
// it runs on the thread that closes the section, in queue order, and sections
// asked for meanwhile wait for all of them.
TEST(LibraryGate, QueuedJobsRunWhenTheGateFreesInOrder) {
  LibraryGate gate;
  Log log;
  std::atomic<bool> release{false};
  std::atomic<bool> sectionOpen{false};
  std::vector<std::thread::id> jobThreads;
  std::thread reader([&] {
    LibraryGate::Shared section(gate);
    sectionOpen.store(true);
    while (!release.load()) std::this_thread::yield();
    log.note("reader leaves");
  });
  while (!sectionOpen.load()) std::this_thread::yield();

  gate.queue([&] {
    jobThreads.push_back(std::this_thread::get_id());
    log.note("close");
  });
  auto reopen = gate.queue([&] {
    jobThreads.push_back(std::this_thread::get_id());
    log.note("reopen");
  });
  gate.runQueued();  // the gate is busy: returns without running anything
  log.note("queued");
  std::thread lateReader([&] {
    LibraryGate::Shared section(gate);
    log.note("late reader");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  release.store(true);
  const std::thread::id readerThread = reader.get_id();
  reader.join();
  gate.waitFor(*reopen);
  lateReader.join();

  EXPECT_EQ(jobThreads, (std::vector<std::thread::id>{readerThread, readerThread}));
  EXPECT_EQ(log.entries(),
            (std::vector<std::string>{"queued", "reader leaves", "close", "reopen", "late reader"}));
}

// A job queued on a free gate waits for a thread that touches the gate: one
// that opens a section runs it first, instead of waiting for a runner.
TEST(LibraryGate, AThreadOpeningASectionRunsTheQueuedJobsFirst) {
  LibraryGate gate;
  Log log;
  std::thread::id jobThread;
  gate.queue([&] {
    jobThread = std::this_thread::get_id();
    log.note("close");
  });
  EXPECT_TRUE(log.entries().empty());
  std::thread reader([&] {
    LibraryGate::Shared section(gate);
    log.note("reader");
  });
  const std::thread::id readerThread = reader.get_id();
  reader.join();
  EXPECT_EQ(jobThread, readerThread);
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"close", "reader"}));
}

// Threads that wait for their own jobs in any order still see every job run
// in the order it was queued.
TEST(LibraryGate, JobsRunInQueueOrderWhoeverWaits) {
  for (int round = 0; round < 50; ++round) {
    LibraryGate gate;
    Log log;
    std::vector<std::shared_ptr<LibraryGate::Ticket>> tickets;
    for (int i = 0; i < 6; ++i) {
      tickets.push_back(gate.queue([&log, i] { log.note(std::to_string(i)); }));
    }
    std::vector<std::thread> waiters;
    for (int i = 5; i >= 0; --i) {
      waiters.emplace_back([&gate, ticket = tickets[i]] { gate.waitFor(*ticket); });
    }
    for (std::thread& waiter : waiters) waiter.join();
    ASSERT_EQ(log.entries(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  }
}

TEST(LibraryGate, AWithdrawnJobNeverRuns) {
  LibraryGate gate;
  Log log;
  std::atomic<bool> release{false};
  std::atomic<bool> sectionOpen{false};
  std::thread reader([&] {
    LibraryGate::Shared section(gate);
    sectionOpen.store(true);
    while (!release.load()) std::this_thread::yield();
  });
  while (!sectionOpen.load()) std::this_thread::yield();
  auto first = gate.queue([&] { log.note("first"); });
  auto second = gate.queue([&] { log.note("second"); });
  EXPECT_TRUE(gate.withdraw(*first));
  EXPECT_FALSE(gate.withdraw(*first));
  gate.waitFor(*first);  // returns at once: it will never run
  release.store(true);
  reader.join();
  gate.waitFor(*second);
  EXPECT_FALSE(gate.withdraw(*second)) << "a job that has run cannot be withdrawn";
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"second"}));
}

// A job that throws does not keep the gate: later jobs and sections go on.
TEST(LibraryGate, AThrowingJobFreesTheGate) {
  LibraryGate gate;
  bool ran = false;
  gate.queue([] { throw std::runtime_error("from a job"); });
  auto next = gate.queue([&] { ran = true; });
  gate.waitFor(*next);
  EXPECT_TRUE(ran);
  LibraryGate::Shared section(gate);
}

}  // namespace
}  // namespace senscope
