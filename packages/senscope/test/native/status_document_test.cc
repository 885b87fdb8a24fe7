#include "status_document.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace senscope {
namespace {

// The text of a document holding one device "d" with one number reading "k".
std::string numberText(double value) {
  DeviceReadings readings;
  readings.enterNumber("k", value);
  StatusDocument document;
  document.enterDevice("d", std::move(readings));
  return document.text();
}

// The text of a document holding one device with no readings, by name.
std::string nameText(const std::string& name) {
  StatusDocument document;
  document.enterDevice(name, DeviceReadings());
  return document.text();
}

TEST(StatusDocument, EmptyDocumentIsNull) {
  EXPECT_EQ(StatusDocument().text(), "null");
}

TEST(StatusDocument, DeviceWithoutReadingsIsNull) {
  EXPECT_EQ(nameText("Board B"), R"({"Board B":null})");
}

TEST(StatusDocument, WholeDocumentMatchesExpectedText) {
  DeviceReadings boardA;
  boardA.enterNumber("Vcore", 1.104);
  boardA.enterFlag("Throttling", false);
  boardA.enterNumber("Temperature 1", 41.5);
  boardA.enterNumber("Fan CPU", 1180.0);
  StatusDocument document;
  document.enterDevice("Board B", DeviceReadings());
  document.enterDevice("Board A", std::move(boardA));
  EXPECT_EQ(document.text(),
            R"({"Board A":{"Fan CPU":1180.0,"Temperature 1":41.5,"Throttling":"No",)"
            R"("Vcore":1.104},"Board B":null})");
}

TEST(StatusDocument, KeysAreOrderedByUnsignedBytes) {
  StatusDocument document;
  for (const char* name : {"b", "B", "a", "", "\xc3\xa9", "ab"}) {
    document.enterDevice(name, DeviceReadings());
  }
  EXPECT_EQ(document.text(),
            "{\"\":null,\"B\":null,\"a\":null,\"ab\":null,\"b\":null,\"\xc3\xa9\":null}");

  DeviceReadings readings;
  readings.enterNumber("Fan CPU", 1);
  readings.enterNumber("CPU Temp", 2);
  StatusDocument single;
  single.enterDevice("d", std::move(readings));
  EXPECT_EQ(single.text(), R"({"d":{"CPU Temp":2.0,"Fan CPU":1.0}})");
}

TEST(StatusDocument, LaterEntriesReplaceEarlierOnes) {
  DeviceReadings first;
  first.enterNumber("a", 1);
  first.enterNumber("a", 2);
  first.enterFlag("f", true);
  first.enterNumber("f", 3);
  DeviceReadings second;
  second.enterNumber("b", 4);
  StatusDocument document;
  document.enterDevice("same", std::move(first));
  document.enterDevice("same", std::move(second));
  EXPECT_EQ(document.text(), R"({"same":{"b":4.0}})");
}

TEST(StatusDocument, FlagsAreYesAndNo) {
  DeviceReadings readings;
  readings.enterFlag("on", true);
  readings.enterFlag("off", false);
  StatusDocument document;
  document.enterDevice("d", std::move(readings));
  EXPECT_EQ(document.text(), R"({"d":{"off":"No","on":"Yes"}})");
}

struct NumberCase {
  double value;
  const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.value << " -> " << c.text; }

class NumberForm : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberForm, IsWrittenAsExpected) {
  EXPECT_EQ(numberText(GetParam().value), std::string(R"({"d":{"k":)") + GetParam().text + "}}");
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberForm,
    ::testing::Values(NumberCase{0.0, "0.0"}, NumberCase{-0.0, "-0.0"},
                      NumberCase{1180.0, "1180.0"}, NumberCase{41.5, "41.5"},
                      NumberCase{0.1, "0.1"}, NumberCase{-2.25, "-2.25"},
                      NumberCase{1e15, "1e+15"},
                      NumberCase{999999999999999.0, "999999999999999.0"},
                      NumberCase{1e-05, "1e-05"}, NumberCase{0.0001, "0.0001"},
                      NumberCase{5e-324, "5e-324"}, NumberCase{1.5e16, "1.5e+16"},
                      NumberCase{1e100, "1e+100"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "null"},
                      NumberCase{std::numeric_limits<double>::infinity(), "null"},
                      NumberCase{-std::numeric_limits<double>::infinity(), "null"}));

struct TextCase {
  std::string name;
  std::string written;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.name) << " -> " << ::testing::PrintToString(c.written);
}

class TextForm : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextForm, IsEscapedAndCleaned) {
  EXPECT_EQ(nameText(GetParam().name), "{\"" + GetParam().written + "\":null}");
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, TextForm,
    ::testing::Values(TextCase{"a\tb", "a\\tb"}, TextCase{"a\nb", "a\\nb"},
                      TextCase{"a\rb", "a\\rb"}, TextCase{"a\bb", "a\\bb"},
                      TextCase{"a\fb", "a\\fb"}, TextCase{"a\"b", "a\\\"b"},
                      TextCase{"a\\b", "a\\\\b"}, TextCase{"a\x01" "b", "a\\u0001b"},
                      TextCase{"a\x1b" "b", "a\\u001bb"}, TextCase{"a/b\x7f", "a/b\x7f"},
                      TextCase{"\xc2\xb0" "C", "\xc2\xb0" "C"}));

INSTANTIATE_TEST_SUITE_P(
    InvalidUtf8, TextForm,
    ::testing::Values(
        TextCase{"a\xb0" "b", "ab"},                  // lone continuation byte
        TextCase{"a\xc2" "Ab", "aAb"},                // lead byte followed by ASCII
        TextCase{"ab\xe2\x82", "ab"},                 // unfinished at the end
        TextCase{"a\xc0\xaf" "b", "ab"},              // overlong form of '/'
        TextCase{"a\xe0\x80\xaf" "b", "ab"},          // overlong three-byte form
        TextCase{"a\xed\xa0\x80" "b", "ab"},          // surrogate half
        TextCase{"a\xf4\x90\x80\x80" "b", "ab"},      // above U+10FFFF
        TextCase{"\xe2\x82\xac", "\xe2\x82\xac"},     // a valid three-byte sequence
        TextCase{"a\xc2\xc2\xb0", "a\xc2\xb0"}));     // a new lead byte restarts

}  // namespace
}  // namespace senscope
