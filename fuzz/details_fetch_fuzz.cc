// Fuzzes the details fetch with random size answers and fills. The fake
// library answers the size query with a size from the input, then fills the
// area it is given with bytes from the input (zeros included, or none at
// all), and may write some other size back. Checked:
//   - the calls: the size query with no area first, then, only for a size
//     above zero, one call with an area and that same size;
//   - the library writes within that area (ASan sees any overrun);
//   - the text is the written bytes up to the first zero byte, cut at the
//     area's end; bytes the library did not write read as zero, never as
//     whatever the heap held.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "details_text.h"
#include "fake_monitor.h"
#include "monitor_library.h"

namespace {

// Largest size answer tried: larger areas only cost time here, and the
// stress run covers huge answers.
constexpr std::int32_t kLargestSize = 1 << 16;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "details fetch: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::bindFakeMonitor();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::int32_t answer = input.ConsumeBool()
                                  ? input.ConsumeIntegral<std::int32_t>() % (kLargestSize + 1)
                                  : input.ConsumeIntegralInRange<std::int32_t>(-2, 64);
  const std::int32_t sizeWrittenBack = input.ConsumeIntegral<std::int32_t>();
  const bool writesBack = input.ConsumeBool();
  const std::string fill = input.ConsumeRandomLengthString(kLargestSize);

  int calls = 0;
  std::string written;  // what the library wrote into the area
  fuzz::fakeMonitor().detailsText = [&](char* area, std::int32_t* sizeArgument) {
    ++calls;
    if (calls == 1) {
      if (area != nullptr || *sizeArgument != 0) fail("the first call is not a size query");
      *sizeArgument = answer;
      return;
    }
    if (calls > 2) fail("more than two calls");
    if (area == nullptr) fail("the second call has no area");
    if (*sizeArgument != answer) fail("the second call is not given the size of the first");
    written = fill.substr(0, static_cast<std::size_t>(answer));
    std::memcpy(area, written.data(), written.size());
    if (writesBack) *sizeArgument = sizeWrittenBack;
  };

  const std::string text = senscope::fetchDetailsText(
      senscope::MonitorLibrary::Section(senscope::MonitorLibrary::process()));

  if (answer <= 0) {
    if (calls != 1) fail("a size of zero or less is followed by another call");
    if (!text.empty()) fail("a size of zero or less gives a text");
    return 0;
  }
  if (calls != 2) fail("a positive size is not followed by exactly one fill");
  const std::string expected = written.substr(0, written.find('\0'));
  if (text != expected) fail("the text is not the written bytes up to the first zero byte");
  return 0;
}
