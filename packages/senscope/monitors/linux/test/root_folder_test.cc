// The root folder confines every path, by openat2 and by the walk alike:
// links inside the tree are followed, links and ".." that would leave it
// resolve inside it instead.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "root_folder.h"

namespace senscope::linux_monitor {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

std::string readVia(const fs::path& root, const std::string& relative, bool useOpenat2) {
  FileDescriptor rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  FileDescriptor file = openInRoot(rootFd.get(), relative, O_RDONLY, useOpenat2);
  if (file.get() < 0) return "(none)";
  char text[64] = {};
  const ssize_t got = ::read(file.get(), text, sizeof text - 1);
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
}

class RootConfinement : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/senscope-root-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    root_ = base_ / "tree";
    write(base_ / "outside" / "secret", "outside");
    write(root_ / "inside" / "file", "inside");
    write(root_ / (base_ / "outside" / "secret").relative_path(), "mirrored");
    fs::create_directories(root_ / "links");
    fs::create_symlink(base_ / "outside" / "secret", root_ / "links" / "absolute");
    fs::create_symlink("../../outside/secret", root_ / "links" / "climbing");
    fs::create_symlink("../inside/file", root_ / "links" / "relative");
    fs::create_symlink("/inside", root_ / "links" / "absolute-folder");
    fs::create_symlink("loop", root_ / "links" / "loop");
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_, root_;
};

TEST_P(RootConfinement, LinksAndClimbsResolveInsideTheRoot) {
  const bool useOpenat2 = GetParam();
  EXPECT_EQ(readVia(root_, "inside/file", useOpenat2), "inside");
  EXPECT_EQ(readVia(root_, "links/relative", useOpenat2), "inside");
  EXPECT_EQ(readVia(root_, "links/absolute-folder/file", useOpenat2), "inside");
  // The absolute link names the outside file's path, which inside the root
  // is the mirrored copy.
  EXPECT_EQ(readVia(root_, "links/absolute", useOpenat2), "mirrored");
  EXPECT_EQ(readVia(root_, "links/climbing", useOpenat2), "(none)");
  EXPECT_EQ(readVia(root_, "../outside/secret", useOpenat2), "(none)");
  EXPECT_EQ(readVia(root_, "../../../../inside/file", useOpenat2), "inside");
  EXPECT_EQ(readVia(root_, "links/loop", useOpenat2), "(none)");
  EXPECT_EQ(readVia(root_, std::string("inside/file\0x", 13), useOpenat2), "(none)");
}

INSTANTIATE_TEST_SUITE_P(Openat2AndWalk, RootConfinement, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "openat2" : "walk"; });

// Whole files, read into a buffer kept from one read to the next: at the
// sizes around the buffer's first room and its growth, a file that grew past
// the cap, procfs (whose files say size 0), and what is not a regular file.
TEST(RootFolderReads, WholeFilesAndNothingForWhatIsNoRegularFile) {
  char pattern[] = "/tmp/senscope-reads-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const RootFolder folder(root.string());
  std::string buffer;
  for (const std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 8193u, 100000u, 4u << 20}) {
    const std::string text(size, static_cast<char>('a' + size % 26));
    write(root / "file", text);
    ASSERT_TRUE(folder.readInto("file", buffer)) << size;
    EXPECT_EQ(buffer, text) << size;
    EXPECT_EQ(folder.read("file"), text) << size;
  }
  write(root / "big", std::string((4u << 20) + 1, 'x'));
  EXPECT_FALSE(folder.readInto("big", buffer));
  EXPECT_EQ(folder.read("big"), std::nullopt);
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(folder.read("fifo"), std::nullopt);
  EXPECT_EQ(folder.read("."), std::nullopt);
  EXPECT_EQ(folder.read("missing"), std::nullopt);
  fs::remove_all(root);

  const std::optional<std::string> status = RootFolder("/").read("proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->rfind("Name:", 0), 0u);
  EXPECT_EQ(status->back(), '\n');
}

// A rename anywhere in the system while openat2 resolves a ".." makes it
// answer EAGAIN; sysfs's class links all climb ("../../devices/..."). Reads
// through such a link while another thread renames a file in a loop must
// all answer, as they do on a quiet machine.
TEST(RootFolderReads, ClimbingLinksAnswerWhileOtherFilesAreRenamed) {
  char pattern[] = "/tmp/senscope-renames-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path base = pattern;
  write(base / "tree" / "sys" / "devices" / "chip" / "temp1_input", "42000\n");
  fs::create_directories(base / "tree" / "sys" / "class" / "hwmon");
  fs::create_symlink("../../devices/chip", base / "tree" / "sys" / "class" / "hwmon" / "hwmon0");
  write(base / "elsewhere" / "a", "");
  const RootFolder folder((base / "tree").string());
  ASSERT_EQ(folder.read("sys/class/hwmon/hwmon0/temp1_input"), "42000\n");

  std::atomic<bool> stop{false};
  std::thread renamer([&] {
    const std::string a = (base / "elsewhere" / "a").string();
    const std::string b = (base / "elsewhere" / "b").string();
    while (!stop.load()) {
      std::rename(a.c_str(), b.c_str());
      std::rename(b.c_str(), a.c_str());
    }
  });
  int unanswered = 0;
  std::string buffer;
  for (int i = 0; i < 20000; ++i) {
    if (!folder.readInto("sys/class/hwmon/hwmon0/temp1_input", buffer) || buffer != "42000\n") ++unanswered;
  }
  stop.store(true);
  renamer.join();
  fs::remove_all(base);
  EXPECT_EQ(unanswered, 0);
}

}  // namespace
}  // namespace senscope::linux_monitor
