// The root folder confines every path, by openat2 and by the walk alike:
// links inside the tree are followed, links and ".." that would leave it
// resolve inside it instead.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace senscope::linux_monitor
