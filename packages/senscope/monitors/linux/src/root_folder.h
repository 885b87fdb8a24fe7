#pragma once
// Every file the library reads lives under one root folder: "/" on a running
// machine, or a copied or fake sysfs/procfs tree named by SENSCOPE_ROOT.
#include <optional>
#include <string>
#include <vector>

namespace senscope::linux_monitor {

class RootFolder {
 public:
  explicit RootFolder(std::string folder);

  // The folder given by SENSCOPE_ROOT, "/" when it is unset or empty.
  static RootFolder fromEnvironment();

  const std::string& folder() const { return folder_; }
  bool isFolder() const;

  // The whole content of a file, in one pass of reads; nothing when the file
  // is missing, unreadable, not a regular file or larger than the cap.
  std::optional<std::string> read(const std::string& relative) const;
  // The first line of a file without its line break and surrounding blanks.
  std::optional<std::string> readLine(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // Entry names of a folder in natural order (hwmon2 before hwmon10);
  // empty when the folder is missing.
  std::vector<std::string> list(const std::string& relative) const;

 private:
  std::string path(const std::string& relative) const;
  std::string folder_;
};

}  // namespace senscope::linux_monitor
