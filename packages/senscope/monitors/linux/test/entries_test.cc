// The seven entries called as the addon calls them, and out of order: on a
// library never opened, after a close, and with indices that name nothing.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A fake tree of n network interfaces and n disks, in a scratch folder.
class ManyDevicesTree {
 public:
  explicit ManyDevicesTree(int n) {
    char pattern[] = "/tmp/senscope-entries-XXXXXX";
    root_ = ::mkdtemp(pattern);
    write("proc/stat", "cpu  10 0 10 80 0 0 0 0 0 0\ncpu0 10 0 10 80 0 0 0 0 0 0\n");
    for (int i = 0; i < n; ++i) addInterface("veth" + std::to_string(i));
    std::string disks;
    for (int i = 0; i < n; ++i) {
      write("sys/block/vd" + std::to_string(i) + "/size", "1\n");
      disks += "8 " + std::to_string(i) + " vd" + std::to_string(i) + " 1 0 2 0 3 0 4 0 0 5 0\n";
    }
    write("proc/diskstats", disks);
  }
  ~ManyDevicesTree() { std::filesystem::remove_all(root_); }

  void addInterface(const std::string& name) {
    write("sys/class/net/" + name + "/type", "1\n");
    netDev_ += name + ": 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n";
    write("proc/net/dev", netDev_);
  }
  void write(const std::string& relative, const std::string& text) {
    const std::filesystem::path file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file.string() + ".new") << text;
    std::filesystem::rename(file.string() + ".new", file);
  }
  std::string path(const std::string& relative) const { return (root_ / relative).string(); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string netDev_ = "Inter-| Receive | Transmit\n face |bytes|bytes\n";
};

std::string nameOf(std::int32_t device) {
  char name[256] = {};
  ordinal_538(device, name, sizeof name);
  return name;
}

// One pass as the addon makes it: the count, then refresh and name of each device.
std::vector<std::string> pass() {
  std::vector<std::string> names;
  const std::int32_t count = ordinal_397();
  for (std::int32_t i = 0; i < count; ++i) {
    ordinal_268(i);
    names.push_back(nameOf(i));
  }
  return names;
}

// Counts the opens of the shared procfs sources of a tree.
class SourceOpens {
 public:
  explicit SourceOpens(const ManyDevicesTree& tree) : watcher_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(watcher_, 0);
    for (const char* file : {"proc/net/dev", "proc/diskstats", "proc/stat"}) {
      // With the closes, successive opens are not merged into one event.
      EXPECT_GE(inotify_add_watch(watcher_, tree.path(file).c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    }
  }
  ~SourceOpens() { ::close(watcher_); }
  SourceOpens(const SourceOpens&) = delete;
  SourceOpens& operator=(const SourceOpens&) = delete;

  // The opens since the last call.
  int take() {
    int count = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = ::read(watcher_, events, sizeof events)) > 0;) {
      for (char* at = events; at < events + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        count += (event->mask & IN_OPEN) != 0;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  int watcher_;
};

TEST(Entries, EachProcfsSourceIsOpenedOncePerPassHoweverManyDevicesItFeeds) {
  ManyDevicesTree tree(50);
  ASSERT_EQ(setenv("SENSCOPE_ROOT", tree.root().c_str(), 1), 0);
  SourceOpens opens(tree);
  ASSERT_EQ(ordinal_564(0), 0);
  // Opening reads each source for the census of devices and once for the
  // scan: not once per device. A rescan round may fall inside a slow open.
  EXPECT_LE(opens.take(), 3 * 3) << "opens of the three sources while opening over 100 devices";
  // The rescan thread reads the sources too: look at passes between its rounds.
  int fewest = 1 << 30;
  for (int round = 0; round < 5; ++round) {
    opens.take();
    const std::vector<std::string> names = pass();
    ASSERT_EQ(names.size(), 1u + 50 + 50);  // the CPU, the disks, the interfaces
    fewest = std::min(fewest, opens.take());
  }
  EXPECT_EQ(fewest, 3) << "one open each of /proc/stat, /proc/diskstats, /proc/net/dev";
  ordinal_712();
}

TEST(Entries, OnePassSeesOneCountAndOneSetOfNamesWhileARescanReplacesTheList) {
  ManyDevicesTree tree(3);
  ASSERT_EQ(setenv("SENSCOPE_ROOT", tree.root().c_str(), 1), 0);
  ASSERT_EQ(ordinal_564(0), 0);
  const std::int32_t count = ordinal_397();
  std::vector<std::string> before;
  for (std::int32_t i = 0; i < count; ++i) before.push_back(nameOf(i));
  tree.addInterface("veth-new");
  // Another thread's passes see the new interface once a rescan found it.
  std::int32_t seen = 0;
  std::thread other([&] {
    for (int tries = 0; tries < 200 && seen <= count; ++tries) {
      seen = ordinal_397();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  other.join();
  ASSERT_EQ(seen, count + 1);
  // This thread's pass, counted before, still has its own list.
  for (std::int32_t i = 0; i < count; ++i) {
    ordinal_268(i);
    EXPECT_EQ(nameOf(i), before[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(nameOf(count), "");
  EXPECT_EQ(pass().back(), "Network veth-new");
  ordinal_712();
}

// Reading calls answer from the list this thread's pass counted without the
// library's lock: up to the last reading of the biggest device, and never
// from a list of an open that another thread has closed since.
TEST(Entries, ReadingsOfAPassComeFromItsListUntilTheLibraryCloses) {
  ManyDevicesTree tree(1);
  std::string stat = "cpu  100 0 100 800 0 0 0 0 0 0\n";
  for (int cpu = 0; cpu < 100; ++cpu) stat += "cpu" + std::to_string(cpu) + " 1 0 1 8 0 0 0 0 0 0\n";
  tree.write("proc/stat", stat);
  ASSERT_EQ(setenv("SENSCOPE_ROOT", tree.root().c_str(), 1), 0);
  ASSERT_EQ(ordinal_564(0), 0);
  const std::vector<std::string> names = pass();
  ASSERT_EQ(names.size(), 3u);  // the CPU, the disk, the interface
  constexpr std::int32_t kLoad = 7;
  senscope::ReadingRecord record{};
  // Total Load, Busy Time, Total Time, then each core's load and times.
  ASSERT_EQ(ordinal_871(kLoad, 0, 300, &record), 1);
  EXPECT_STREQ(record.label, "Core 99 Load");
  EXPECT_EQ(record.value, 20.0);
  EXPECT_EQ(ordinal_871(kLoad, 0, 301, &record), 0);
  EXPECT_EQ(ordinal_871(kLoad - 1, 0, 300, &record), 0);
  EXPECT_EQ(ordinal_871(0, 0, 0, &record), 0);
  EXPECT_EQ(ordinal_871(9, 0, 0, &record), 0);

  std::thread([] { ordinal_712(); }).join();
  record = {};
  EXPECT_EQ(ordinal_871(kLoad, 0, 300, &record), 0) << "a reading of a closed library";
  EXPECT_EQ(record.valid, 0);
  EXPECT_EQ(nameOf(0), "");
}

// The descriptors of this process that point into `folder`.
int descriptorsInto(const std::filesystem::path& folder) {
  const std::string root = std::filesystem::canonical(folder).string();
  int count = 0;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    count += !error && (target == root || target.rfind(root + "/", 0) == 0);
  }
  return count;
}

// Threads that ran a pass and wait, as idle pool threads do: a close on
// another thread drops their lists too, so nothing of the closed root stays
// open, and their next calls answer nothing.
TEST(Entries, ACloseDropsTheListsOfEveryThreadThatRanAPass) {
  ManyDevicesTree tree(2);
  ASSERT_EQ(setenv("SENSCOPE_ROOT", tree.root().c_str(), 1), 0);
  ASSERT_EQ(ordinal_564(0), 0);
  constexpr int kThreads = 4;
  std::mutex lock;
  std::condition_variable changed;
  int passed = 0;
  bool closed = false;
  std::vector<std::string> afterClose(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::size_t devices = pass().size();
      std::unique_lock<std::mutex> wait(lock);
      ++passed;
      changed.notify_all();
      changed.wait(wait, [&] { return closed; });
      afterClose[static_cast<std::size_t>(t)] = std::to_string(devices) + " devices, then \"" + nameOf(0) + "\"";
    });
  }
  {
    std::unique_lock<std::mutex> wait(lock);
    changed.wait(wait, [&] { return passed == kThreads; });
  }
  EXPECT_GT(descriptorsInto(tree.root()), 0) << "the open library holds its root";
  ordinal_712();
  EXPECT_EQ(descriptorsInto(tree.root()), 0) << "while the threads that ran passes still live";
  {
    std::lock_guard<std::mutex> wake(lock);
    closed = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
  for (const std::string& seen : afterClose) EXPECT_EQ(seen, "5 devices, then \"\"");
}

// Reading calls without the lock on several threads while another opens and
// closes: every call answers from a list that is alive, and the last close
// leaves no descriptor of the root (with sanitizers, no race or use after free).
TEST(Entries, ReadingsWithoutTheLockRaceOpensAndClosesSafely) {
  ManyDevicesTree tree(2);
  ASSERT_EQ(setenv("SENSCOPE_ROOT", tree.root().c_str(), 1), 0);
  ASSERT_EQ(ordinal_564(0), 0);
  // The first pass waits for the shortest window; the reopens below go on
  // from its histories and do not.
  ASSERT_GT(ordinal_397(), 0);
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const std::int32_t count = ordinal_397();
        for (std::int32_t i = 0; i < count; ++i) ordinal_268(i);
        for (int round = 0; round < 50; ++round) {
          for (std::int32_t i = 0; i < count; ++i) {
            senscope::ReadingRecord record{};
            answered += ordinal_871(8, i, 0, &record);  // a rate of each disk and interface
            nameOf(i);
          }
        }
      }
    });
  }
  for (int cycle = 0; cycle < 20; ++cycle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ordinal_712();
    ASSERT_EQ(ordinal_564(0), 0);
  }
  ordinal_712();
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_GT(answered.load(), 0) << "the readers read the lists of open libraries";
  EXPECT_EQ(descriptorsInto(tree.root()), 0);
}

// A device whose source lost it is dropped by a census taken at once, not
// at the next round of the rescan thread: a document holds it without
// readings for a pass or so, not for a quarter of a second.
TEST(Entries, ADeviceThatLeftIsDroppedSoonAfterARefreshFindsItGone) {
  ManyDevicesTree tree(1);
  const std::string header = "Inter-| Receive | Transmit\n face |bytes|bytes\n";
  const std::string veth0 = "veth0: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n";
  ASSERT_EQ(setenv("SENSCOPE_ROOT", tree.root().c_str(), 1), 0);
  ASSERT_EQ(ordinal_564(0), 0);
  const auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Against a census every 0.25 s alone, five rounds in a row would each
  // find the device still there 0.15 s on only by luck of the phase.
  for (int round = 0; round < 5; ++round) {
    tree.write("proc/net/dev", header + veth0 + "vethX: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n");
    tree.write("sys/class/net/vethX/type", "1\n");
    bool back = false;
    for (int tries = 0; tries < 500 && !back; ++tries) {
      back = has(pass(), "Network vethX");
      if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(back) << "round " << round;
    tree.write("proc/net/dev", header + veth0);
    std::filesystem::remove_all(tree.path("sys/class/net/vethX"));
    pass();  // its refresh finds it gone
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(has(pass(), "Network vethX")) << "round " << round;
  }
  ordinal_712();
}

}  // namespace
