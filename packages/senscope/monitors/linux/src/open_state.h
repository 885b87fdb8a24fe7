#pragma once
// What the library's OpenMonitor entry opened: the root, the shared
// sources, the device list in use, and the library's own thread that rescans the devices when the census
// of what the machine has changes (checked every kRescanSeconds) or a name
// file that had not answered in time has answered with a new text, and the
// reader threads of slow files. Each round of the rescan thread also adds
// its samples of the counters to every window. The list in use is replaced
// whole, so a pass that holds it sees one count and one set of names. The
// threads end when the open library is closed.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pass_sources.h"
#include "registry.h"
#include "root_folder.h"
#include "scan_texts.h"
#include "slow_files.h"
#include "sources.h"

namespace senscope::linux_monitor {

class OpenState {
 public:
  static constexpr double kRescanSeconds = 0.25;
  // How often the rescan thread looks whether a refresh asked for a census.
  static constexpr double kWakeSeconds = 0.02;
  static constexpr double kEarliestSeconds = 0.05;
  // The shortest window a pass measures loads and rates over: a pass
  // sooner after the histories began waits for it.
  static constexpr double kFirstWindowSeconds = 0.25;

  // Scans once; the rescans follow on the library's thread.
  explicit OpenState(RootFolder root);
  ~OpenState();
  OpenState(const OpenState&) = delete;
  OpenState& operator=(const OpenState&) = delete;

  std::shared_ptr<const Registry> devices() const;
  // When a pass may begin: kFirstWindowSeconds after the histories of loads
  // and rates began (at this open, or at an earlier one they go on from).
  double firstPassAt() const { return historySince_ + kFirstWindowSeconds; }
  // Ends the rescan thread and the reader threads; the device list stays.
  void stopThreads();

 private:
  void scan();
  void rescanUntilClosed();
  // The rescan thread's samples of the counters, into every window.
  void feedWindows();

  RootFolder root_;
  std::shared_ptr<SlowFiles> slowFiles_;
  std::shared_ptr<PassSources> sources_;
  double historySince_ = 0;
  DeviceCensus census_;
  std::string layout_;
  ScanTexts texts_;  // the last scan's names and facts
  mutable std::mutex devicesLock_;
  std::shared_ptr<const Registry> devices_;
  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread rescanner_;
};

}  // namespace senscope::linux_monitor
