// What the gate costs a status pass: every library call enters and leaves it
// (4096 reading calls per device). Compares a call through the gate with the
// same call made directly, on one thread and on two threads sharing a gate.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "library_gate.h"

namespace {

// Stands in for a cheap library entry point; kept out of line so the call is
// real.
__attribute__((noinline)) std::int32_t readingCall(std::int32_t index) {
  benchmark::DoNotOptimize(index);
  return index & 1;
}

senscope::LibraryGate sharedGate;

void directCall(benchmark::State& state) {
  std::int32_t index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(readingCall(++index));
}

void gatedCall(benchmark::State& state) {
  std::int32_t index = 0;
  for (auto _ : state) {
    senscope::LibraryGate::Shared call(sharedGate);
    benchmark::DoNotOptimize(readingCall(++index));
  }
}

BENCHMARK(directCall)->Threads(1)->Threads(2);
BENCHMARK(gatedCall)->Threads(1)->Threads(2);

}  // namespace

BENCHMARK_MAIN();
