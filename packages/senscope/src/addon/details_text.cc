#include "details_text.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fixed_text.h"

namespace senscope {

// The text ends at its first zero byte or at the end of the area, whichever
// comes first; whatever the second call writes back into the size is not
// trusted.
std::string fetchDetailsText(const MonitorLibrary::Section& section) {
  if (!section.hasDetailsText()) return {};

  std::int32_t size = 0;
  section.detailsText(nullptr, &size);
  if (size <= 0) return {};

  // Zeroed, so bytes the library leaves unwritten end the text instead of
  // showing what the heap held. calloc gets a large area as fresh zero pages,
  // without writing it.
  const std::int32_t capacity = size;
  std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char*>(std::calloc(static_cast<std::size_t>(capacity), 1)), &std::free);
  if (!buffer) return {};
  section.detailsText(buffer.get(), &size);
  return textInArea(buffer.get(), static_cast<std::size_t>(capacity));
}

}  // namespace senscope
