/*
 * Pins down what the layout value parsers give for well-formed and malformed UTF-16 text. Each
 * test runs a table of rows through a parser and prints the row's label on a mismatch, and
 * EXPECT_EQ lets the later rows still run. Bad text is expected to yield a plain value such as 0,
 * false or a saturated number, with no separate error.
 */
#include "toolkit/layout/values.h"

#include <gtest/gtest.h>

#include <climits>

namespace qv::layout {
namespace {

// The rows fix a scan order: leading white space, one optional sign, then ASCII digits up to the
// first other character. In u"- 5" the space ends the scan before a digit is seen, hence 0.
TEST(LayoutValues, Integer) {
  struct Row {
    const char* label;
    std::u16string text;
    int value;
  } rows[] = {
      {"digits", u"130", 130},
      {"leading white space", u" \t\r\n42", 42},
      {"plus sign", u"+7", 7},
      {"minus sign", u"-12", -12},
      {"trailing text ignored", u"28px", 28},
      {"digits stop at a space", u"1 2", 1},
      {"no digits", u"abc", 0},
      {"sign without digits", u"-", 0},
      {"empty", u"", 0},
      {"space between sign and digits", u"- 5", 0},
      {"above the int range saturates", u"99999999999999999999", INT_MAX},
      {"below the int range saturates", u"-99999999999999999999", INT_MIN},
      {"full-width digits are not digits", u"\uFF11", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseInt(r.text), r.value) << r.label;
}

// One character is consumed as separator after each number, whatever it is. For u"5,,7": 5 is
// read, the first comma skipped, the second comma gives 0 and is then skipped itself, 7 is read,
// and the last side is padded with 0.
TEST(LayoutValues, IntegerList) {
  struct Row {
    const char* label;
    std::u16string text;
    UiRect rect;
  } rows[] = {
      {"four numbers", u"298,128,0,0", {298, 128, 0, 0}},
      {"space after the separator", u"1, 2, 3, 4", {1, 2, 3, 4}},
      {"any one separator character", u"1;2x3|4", {1, 2, 3, 4}},
      {"short list padded with 0", u"2,2", {2, 2, 0, 0}},
      {"empty", u"", {0, 0, 0, 0}},
      {"missing number in the middle", u"5,,7,8", {5, 0, 7, 8}},
      {"two separators: the second starts the next number", u"5,,7", {5, 0, 7, 0}},
      {"a space before the comma is the separator, the comma then reads as 0", u"1 ,2,3,4", {1, 0, 2, 3}},
      {"negative numbers", u"-1,-2,3,4", {-1, -2, 3, 4}},
      {"extra numbers ignored", u"1,2,3,4,5", {1, 2, 3, 4}},
  };
  for (const Row& r : rows) {
    UiRect got = ParseRect(r.text);
    EXPECT_EQ(got, r.rect) << r.label << ": got " << got.left << "," << got.top << "," << got.right << ","
                           << got.bottom;
  }
  // The template argument sets how many numbers are read, so a pair needs no padding.
  auto two = ParseIntList<2>(u"996,681");
  EXPECT_EQ(two[0], 996);
  EXPECT_EQ(two[1], 681);
}

TEST(LayoutValues, Boolean) {
  struct Row {
    const char* label;
    std::u16string text;
    bool value;
  } rows[] = {
      {"true", u"true", true},
      {"capital T", u"True", false},
      {"upper case", u"TRUE", false},
      {"digit 1", u"1", false},
      {"false", u"false", false},
      {"trailing space", u"true ", false},
      {"leading space", u" true", false},
      {"empty", u"", false},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseBool(r.text), r.value) << r.label;
}

// Digits are accumulated from the right end of the value, without padding: u"#FFG0" stops after
// two digits and gives 0xFF. One leading # is skipped; a second one is a non-hex character and
// ends the scan at 0.
TEST(LayoutValues, Colour) {
  struct Row {
    const char* label;
    std::u16string text;
    uint32_t value;
  } rows[] = {
      {"eight digits", u"#FF1A87C0", 0xFF1A87C0u},
      {"six digits have alpha 0", u"#FFFFFF", 0x00FFFFFFu},
      {"lower case", u"#ffa0a260", 0xFFA0A260u},
      {"without #", u"FF000000", 0xFF000000u},
      {"stops at a non-hex character", u"#FFG0", 0xFFu},
      {"no digits", u"#", 0u},
      {"empty", u"", 0u},
      {"more than 32 bits saturate", u"#1FFFFFFFFF", 0xFFFFFFFFu},
      {"two # signs", u"##FF", 0u},
  };
  for (const Row& r : rows) {
    uint32_t got = ParseColor(r.text);
    EXPECT_EQ(got, r.value) << r.label << ": got 0x" << std::hex << got << ", expected 0x" << r.value;
  }
}

}  // namespace
}  // namespace qv::layout
