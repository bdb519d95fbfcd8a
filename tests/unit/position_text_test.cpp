/*
 * Checks the reading of four numbers separated by commas or spaces, each place with its own
 * fallback, the stricter reading of a single integer, and the writing of four numbers in a form
 * that reads back unchanged.
 */
#include "core/position_text.h"

#include <climits>

#include <gtest/gtest.h>

namespace pinslate {
namespace {

using Four = std::array<int, 4>;

TEST(ReadPositionText, Table) {
  // Different fallbacks show which place failed. A word that is no number still uses up its place,
  // so "x,20,y,40" gives 1, 20, 3, 40, but leading separators use up none.
  const Four fallbacks = {1, 2, 3, 4};
  struct Case {
    const char* text;
    Four expected;
  };
  const Case cases[] = {
      {"257,239,748,578", {257, 239, 748, 578}},
      {"100, 200 ,600,500", {100, 200, 600, 500}},
      {"50,60", {50, 60, 3, 4}},
      {"", {1, 2, 3, 4}},
      {" ,, ", {1, 2, 3, 4}},
      {"garbage", {1, 2, 3, 4}},
      {"x,20,y,40", {1, 20, 3, 40}},
      {",, 10,20,30,40", {10, 20, 30, 40}},
      {"10,20,30,40,50 and more words", {10, 20, 30, 40}},
      {"-4,-4,-1,-1", {-4, -4, -1, -1}},
      {"2147483647,-2147483648,2147483648,-2147483649", {INT_MAX, INT_MIN, 3, 4}},
      {"99999999999999999999,7,7,7", {1, 7, 7, 7}},
      {"12x,1.5,+7,--3", {1, 2, 7, 4}},
      {"1;2;3;4", {1, 2, 3, 4}},
      {"1\t2,5", {1, 5, 3, 4}},  // a tab separates nothing
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPositionText(c.text, fallbacks), c.expected) << '"' << c.text << '"';
}

TEST(ReadPositionText, StopsAtTheEndOfItsText) {
  // The view ends before ",9": nothing after it may be read.
  const std::string_view text = std::string_view("10,20,9").substr(0, 5);
  EXPECT_EQ(ReadPositionText(text, {1, 2, 3, 4}), (Four{10, 20, 3, 4}));
}

TEST(ReadInteger, Table) {
  struct Case {
    const char* text;
    int expected;
  };
  // The whole text must be one number with at most one sign; spaces around it are not skipped. 99
  // stands for a refusal, overflow included.
  const Case cases[] = {
      {"-12", -12},
      {"0", 0},
      {"007", 7},
      {"+5", 5},
      {"", 99},
      {"-", 99},
      {"+", 99},
      {"+-1", 99},
      {"12x", 99},
      {" 5", 99},
      {"5 ", 99},
      {"0x10", 99},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", 99},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadInteger(c.text, 99), c.expected) << '"' << c.text << '"';
}

TEST(FormatPositionText, ReadsBackToTheSameNumbers) {
  const Four cases[] = {{257, 239, 748, 578}, {-4, -4, -1, -1}, {0, 0, 0, 0}, {INT_MIN, INT_MAX, -1, 1}};
  for (const Four& values : cases) {
    // No case holds a 9, so a number that failed to read back would show.
    EXPECT_EQ(ReadPositionText(FormatPositionText(values), {9, 9, 9, 9}), values);
  }
  EXPECT_EQ(FormatPositionText({257, 239, 748, 578}), "257,239,748,578");
  EXPECT_EQ(FormatPositionText({-4, -4, -1, -1}), "-4,-4,-1,-1");
}

}  // namespace
}  // namespace pinslate
