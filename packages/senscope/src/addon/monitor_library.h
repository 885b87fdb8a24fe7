#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "library_gate.h"
#include "library_user.h"
#include "reading_record.h"

namespace senscope {

// Signatures of the monitoring library's seven entry points.
using OpenMonitorFn = std::int32_t (*)(std::uint32_t flags);
using CloseMonitorFn = void (*)();
using GetDetailsTextFn = void (*)(char* area, std::int32_t* size);
using GetDeviceCountFn = std::int32_t (*)();
using RefreshDeviceFn = void (*)(std::int32_t device);
using GetDeviceNameFn = void (*)(std::int32_t device, char* area, std::int32_t size);
using GetReadingFn = std::int32_t (*)(std::int32_t kind, std::int32_t device,
                                      std::int32_t index, ReadingRecord* record);

// The process-wide binding of the monitoring library, shared by every
// instance of every environment, and the library's open state. The entry
// points are bound by ordinal when an initialisation loads the library, and
// never cleared: the library is never unloaded.
//
// Ordinary calls can only be made through a Section, which holds the gate's
// shared side for as long as it lives, so that a close or open never runs
// while another thread is inside the library. Loading, closing and opening
// are jobs queued in the gate at the moment they are asked for, so they reach
// the library in that order; the caller queues pool work that runs them
// (runQueued, waitFor), and none ever runs on the thread that asks.
//
// The library is open for the process while any instance holds a share of
// it: an instance whose init opened it holds one until its deInit, a failed
// init of it, or its destruction. A deInit closes the library only when it
// gives up the last share; every init closes and reopens it, and the other
// holders keep theirs.
class MonitorLibrary {
 public:
  using Ticket = LibraryGate::Ticket;

  static MonitorLibrary& process();

  // Queues the init of `user`: load the library and rebind all seven entry
  // points in ordinal-table order (a failed load leaves the binding as it
  // was), then, when the six entries needed to open and read it are bound,
  // close it and open it with the flags the user holds at that moment, and
  // record the outcome in the user. Skipped as a whole when a deInit of the
  // user came after the init was asked for (deInitsBefore).
  std::shared_ptr<Ticket> queueOpen(std::shared_ptr<LibraryUser> user, std::uint64_t deInitsBefore);
  // Queues the deInit of `user`: it gives up its share, and the library
  // closes when that was the last one.
  std::shared_ptr<Ticket> queueRelease(std::shared_ptr<LibraryUser> user);
  // Gives up the share of a user that is going away, at once and without
  // closing: collecting an instance never closes the library.
  void dropShare(LibraryUser& user);

  // Pool threads: run the queued jobs while the gate is free (see
  // LibraryGate).
  void runQueued() { gate_.runQueued(); }
  void waitFor(const Ticket& ticket) { gate_.waitFor(ticket); }
  bool withdraw(Ticket& ticket) { return gate_.withdraw(ticket); }

  // A stretch of ordinary calls. Any number of sections, on any threads, may
  // be open at once; opening one waits while a close or open is running or
  // queued. Keep a section to one unit of work (one device of a pass), so
  // that a close waits at most for that.
  //
  // A section reads the entry points once, when it opens: its calls all go to
  // the binding of that moment (a library once loaded is never unloaded), at
  // the cost of one indirect call each. A missing entry does nothing, as if
  // the library had nothing to report.
  class Section {
   public:
    explicit Section(MonitorLibrary& library)
        : shared_(library.gate_),
          getDetailsText_(entry(library.GetDetailsText)),
          getDeviceCount_(entry(library.GetDeviceCount)),
          refreshDevice_(entry(library.RefreshDevice)),
          getDeviceName_(entry(library.GetDeviceName)),
          getReading_(entry(library.GetReading)) {}
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    bool hasDetailsText() const { return getDetailsText_ != nullptr; }
    void detailsText(char* area, std::int32_t* size) const {
      if (getDetailsText_) getDetailsText_(area, size);
    }
    std::int32_t deviceCount() const { return getDeviceCount_ ? getDeviceCount_() : 0; }
    void refreshDevice(std::int32_t device) const {
      if (refreshDevice_) refreshDevice_(device);
    }
    void deviceName(std::int32_t device, char* area, std::int32_t size) const {
      if (getDeviceName_) getDeviceName_(device, area, size);
    }
    std::int32_t reading(std::int32_t kind, std::int32_t device, std::int32_t index,
                         ReadingRecord* record) const {
      return getReading_ ? getReading_(kind, device, index, record) : 0;
    }

   private:
    LibraryGate::Shared shared_;
    const GetDetailsTextFn getDetailsText_;
    const GetDeviceCountFn getDeviceCount_;
    const RefreshDeviceFn refreshDevice_;
    const GetDeviceNameFn getDeviceName_;
    const GetReadingFn getReading_;
  };

 private:
  MonitorLibrary() = default;

  // Inside jobs only.
  bool bind();
  void close();
  void open(LibraryUser& user, std::uint64_t deInitsBefore);
  // Takes or gives up the user's share; true when that gave up the last one.
  bool setShare(LibraryUser& user, bool holds);

  template <typename Fn>
  static Fn entry(const std::atomic<Fn>& slot) {
    return slot.load(std::memory_order_acquire);
  }

  std::atomic<OpenMonitorFn> OpenMonitor{nullptr};
  std::atomic<CloseMonitorFn> CloseMonitor{nullptr};
  std::atomic<GetDetailsTextFn> GetDetailsText{nullptr};
  std::atomic<GetDeviceCountFn> GetDeviceCount{nullptr};
  std::atomic<RefreshDeviceFn> RefreshDevice{nullptr};
  std::atomic<GetDeviceNameFn> GetDeviceName{nullptr};
  std::atomic<GetReadingFn> GetReading{nullptr};

  LibraryGate gate_;
  std::mutex sharesMutex_;
  int shares_ = 0;
};

}  // namespace senscope
