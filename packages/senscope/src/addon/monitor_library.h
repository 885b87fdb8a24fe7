#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "calls_inside.h"
#include "library_gate.h"
#include "platform/dynamic_library.h"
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
// instance of every environment. The entry points are bound by ordinal when
// an initialisation loads the library, and never cleared: the library is
// never unloaded.
//
// Ordinary calls can only be made through a Section, which holds the gate's
// shared side for as long as it lives, so that a close or open never runs
// while another thread is inside the library. Loading, closing and opening
// can only be made through an Exclusive, which only a job queued in the gate
// is handed while it runs alone: jobs take their place at the moment they are
// asked for, so they reach the library in that order. Who holds the library
// open, and when it closes, is LibraryHold's concern.
class MonitorLibrary {
 public:
  using Ticket = LibraryGate::Ticket;

  static MonitorLibrary& process();

  // The calls only a queued job may make.
  class Exclusive {
   public:
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

    // Loads the library from its relative path and rebinds all seven entry
    // points in ordinal-table order (a failed load leaves the binding as it
    // was); true when the six entries needed to open and read it are bound.
    bool bind();
    // The same with the library loaded from `file`, except that a failed
    // load, or a file that is not the library the process has bound already,
    // leaves the binding as it was and answers false: the process has one
    // library, and a script that named a file means that one.
    bool bind(const platform::NativePath& file);
    void close();
    // Whether OpenMonitor, when bound, answered 0 for `flags`.
    bool open(std::uint32_t flags);

   private:
    friend class MonitorLibrary;
    explicit Exclusive(MonitorLibrary& library) : library_(library) {}
    void bindFrom(platform::LibraryHandle module);
    bool bound() const;
    MonitorLibrary& library_;
  };
  using Job = std::function<void(Exclusive&)>;

  // Queues `job` behind the jobs already queued and returns at once; it runs
  // on a thread that frees or uses the gate (see LibraryGate), never on this
  // one from here. The job must not throw.
  std::shared_ptr<Ticket> queue(Job job);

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
    // `calls`, when given, counts the section as library calls of its
    // environment for as long as it is open.
    explicit Section(MonitorLibrary& library, CallsInside* calls = nullptr)
        : shared_(library.gate_),
          counted_(calls),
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
    const CallsInside::Stretch counted_;
    const GetDetailsTextFn getDetailsText_;
    const GetDeviceCountFn getDeviceCount_;
    const RefreshDeviceFn refreshDevice_;
    const GetDeviceNameFn getDeviceName_;
    const GetReadingFn getReading_;
  };

 private:
  MonitorLibrary() = default;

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
  // The module the entries were last bound from; inside jobs only.
  platform::LibraryHandle boundModule_ = nullptr;
};

}  // namespace senscope
