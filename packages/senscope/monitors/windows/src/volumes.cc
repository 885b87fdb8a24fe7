// Volumes by drive letter or mount path ("Volume C:"), with their used,
// free and total space in GB (10^9 bytes) and the used share in percent.
// Every question about a volume's space runs off the pass (volume_queries.h);
// a removable drive without a medium is left out.
#include <memory>

#include "figures.h"
#include "sources.h"
#include "volume_queries.h"

namespace senscope::windows_monitor {

namespace {

constexpr double kGB = 1e9;

// "C:\" is "C:", a folder keeps its path without the closing backslash.
std::string shownRoot(std::string root) {
  if (root.size() > 1 && root.back() == '\\') root.pop_back();
  return root;
}

std::string identityOf(const std::string& root) { return "volume " + root; }

class VolumeDevice : public Device {
 public:
  VolumeDevice(VolumeQueries& queries, SystemSource& system, const std::string& root)
      : Device(identityOf(root), "Volume " + shownRoot(root)), queries_(queries), system_(system), root_(root) {
    used_ = add(kOther, "Used Space", "GB");
    free_ = add(kOther, "Free Space", "GB");
    total_ = add(kOther, "Total Space", "GB");
    load_ = add(kLoad, "Space Load", "%");
  }

  void tick(double now) override {
    queries_.ask({root_}, now, [this](const std::string& root) { return system_.volumeSpace(root); }, false);
  }

 protected:
  void sample(Values& values) override {
    const auto answer = queries_.latest(root_);
    if (!answer || !answer->reply.value || !answer->reply.value->medium) return;
    const VolumeSpace& space = *answer->reply.value;
    if (space.totalBytes == 0) return;
    const std::uint64_t free = std::min(space.freeBytes, space.totalBytes);
    put(values, used_, static_cast<double>(space.totalBytes - free) / kGB);
    put(values, free_, static_cast<double>(free) / kGB);
    put(values, total_, static_cast<double>(space.totalBytes) / kGB);
    put(values, load_, 100.0 * static_cast<double>(space.totalBytes - free) / static_cast<double>(space.totalBytes));
  }

 private:
  VolumeQueries& queries_;
  SystemSource& system_;
  std::string root_;
  std::optional<std::size_t> used_, free_, total_, load_;
};

class VolumeSource : public Source {
 public:
  explicit VolumeSource(SystemSource& system) : system_(system) {}

  void scan(const KnownDevices& known, DeviceList& devices) override {
    findings_.clear();
    const Reply<std::vector<VolumeEntry>> volumes = system_.volumes();
    if (!volumes.value) {
      findings_.missingIn("FindFirstVolumeW", volumes.failure);
      return;
    }
    std::vector<std::string> roots;
    for (const VolumeEntry& volume : *volumes.value) roots.push_back(volume.root);
    queries_.keepOnly(roots);
    queries_.ask(roots, system_.monotonicSeconds(), [this](const std::string& root) { return system_.volumeSpace(root); },
                 true);
    std::string shown, unanswered;
    for (const std::string& root : roots) {
      const auto answer = queries_.latest(root);
      if (answer && answer->reply.value && !answer->reply.value->medium) continue;  // no medium
      if (!answer) unanswered += (unanswered.empty() ? "" : ", ") + shownRoot(root);
      else if (!answer->reply.value) findings_.missingIn("GetDiskFreeSpaceExW " + shownRoot(root), answer->reply.failure);
      devices.push_back(keptOrNew(known, identityOf(root), [&] {
        return std::make_shared<VolumeDevice>(queries_, system_, root);
      }));
      shown += (shown.empty() ? "" : ", ") + shownRoot(root);
    }
    if (!unanswered.empty()) findings_.missingIn("GetDiskFreeSpaceExW " + unanswered, "no answer yet");
    if (!shown.empty()) findings_.foundIn("GetDiskFreeSpaceExW", "volumes " + shown);
    else findings_.missingIn("FindFirstVolumeW", "no volume with a medium");
  }

 private:
  SystemSource& system_;
  VolumeQueries queries_;
};

}  // namespace

std::unique_ptr<Source> volumeSource(SystemSource& system) { return std::make_unique<VolumeSource>(system); }

}  // namespace senscope::windows_monitor
