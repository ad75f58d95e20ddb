/*
 * Checks that CString clips out-of-range positions and counts instead of failing, and that
 * formatting and joining make room for their result.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/String.h"

namespace {

TEST(StringTest, PiecesStayInsideTheText) {
  // Seven characters, indexes 0 to 6. Mid(5, 100) is cut to "mp", and a negative start counts as
  // 0, so Mid(-1, 2) gives "a/".
  const CString text("a/b.bmp");
  const struct {
    CString piece;
    const char* expected;
  } cases[] = {
      {text.Mid(2), "b.bmp"},    {text.Mid(2, 1), "b"},   {text.Mid(5, 100), "mp"},
      {text.Mid(7), ""},         {text.Mid(99, 1), ""},   {text.Mid(-3), "a/b.bmp"},
      {text.Mid(-1, 2), "a/"},   {text.Mid(1, -1), ""},   {text.Left(3), "a/b"},
      {text.Left(-2), ""},       {text.Left(50), "a/b.bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.piece, c.expected);
  EXPECT_EQ(text.Find('/'), 1);
  EXPECT_EQ(text.Find('/', 2), -1);
  EXPECT_EQ(text.ReverseFind('.'), 3);
  EXPECT_EQ(CString(nullptr), "");
}

TEST(StringTest, FormatGrowsToFitAndAppendsJoin) {
  CString s;
  const std::string longName(500, 'x');
  // The result is 519 characters: 13 before the name, 500 of it and 6 after.
  s.Format("Cannot open \"%s\": %d.", longName.c_str(), 42);
  EXPECT_EQ(s.str(), "Cannot open \"" + longName + "\": 42.");
  CString joined = "a" + CString("b") + "c";
  joined += 'd';
  EXPECT_EQ(joined, "abcd");
  EXPECT_EQ(joined.GetLength(), 4);
}

}  // namespace
