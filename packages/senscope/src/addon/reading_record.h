#pragma once

#include <cstddef>
#include <cstdint>

namespace senscope {

// Sizes of the fixed text areas the monitoring library writes into.
constexpr std::size_t kDeviceNameBytes = 256;
constexpr std::size_t kLabelBytes = 136;
// Only the first seven unit bytes are compared: "Yes/No" and its zero byte.
constexpr std::size_t kUnitComparedBytes = 7;

// The record GetReading fills. The addon reads four fields; every other byte
// belongs to the library.
struct ReadingRecord {
  std::int32_t valid;               // nonzero: the record holds a reading
  std::uint8_t reserved0[4];
  double value;
  char unit[312];                   // zero-terminated unit text at its start
  char label[kLabelBytes];          // zero-terminated name, up to the end
};

static_assert(sizeof(ReadingRecord) == 464, "ReadingRecord is 464 bytes");
static_assert(offsetof(ReadingRecord, valid) == 0, "valid at offset 0");
static_assert(offsetof(ReadingRecord, value) == 8, "value at offset 8");
static_assert(offsetof(ReadingRecord, unit) == 16, "unit at offset 16");
static_assert(offsetof(ReadingRecord, label) == 328, "label at offset 328");
static_assert(offsetof(ReadingRecord, label) + kLabelBytes == sizeof(ReadingRecord),
              "label runs to the end of the record");

// The reading category passed to GetReading, 1 to 8.
enum ReadingKind : std::int32_t {
  kFirstReadingKind = 1,
  kFanReadingKind = 3,
  kFlagReadingKind = 8,
  kLastReadingKind = 8,
};

constexpr std::int32_t kReadingIndices = 512;

}  // namespace senscope
