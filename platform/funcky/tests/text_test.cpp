// Text routines of the function library: trimming, justifying, padding, search and tokens.
#include "funcky/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace funcky;

TEST(Text, CaseAndTrimming) {
  EXPECT_EQ(textUpper("abz AZ\xe9{"), "ABZ AZ\xe9{");
  EXPECT_EQ(textLower("ABZ az@["), "abz az@[");
  struct Case {
    const char* in;
    const char *left, *right, *both, *justLeft, *justRight;
  };
  const Case cases[] = {
      {"  ab c  ", "ab c  ", "  ab c", "ab c", "ab c    ", "    ab c"},
      {"", "", "", "", "", ""},
      {"   ", "", "", "", "   ", "   "},
      {"\tx\t", "\tx\t", "\tx\t", "\tx\t", "\tx\t", "\tx\t"},  // only blanks count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trimLeft(c.in), c.left);
    EXPECT_EQ(trimRight(c.in), c.right);
    EXPECT_EQ(trimBoth(c.in), c.both);
    EXPECT_EQ(justifyLeft(c.in), c.justLeft);
    EXPECT_EQ(justifyRight(c.in), c.justRight);
  }
  EXPECT_EQ(trimPunct("..,(Hello, world!)--"), "Hello, world");
  EXPECT_EQ(trimPunct("\x80x\x7f"), "\x80x");
  EXPECT_EQ(trimPunct("!?"), "");
}

TEST(Text, PaddingCutsAndFills) {
  struct Case {
    const char* in;
    size_t width;
    const char *right, *left, *center;
  };
  const Case cases[] = {
      {"abc", 4, "abc*", "*abc", "abc*"},
      {"ab", 5, "ab***", "***ab", "*ab**"},
      {"ab", 6, "ab****", "****ab", "**ab**"},
      {"abcdef", 3, "abc", "abc", "abc"},
      {"", 2, "**", "**", "**"},
      {"abc", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + "/" + std::to_string(c.width));
    EXPECT_EQ(padRight(c.in, c.width, '*'), c.right);
    EXPECT_EQ(padLeft(c.in, c.width, '*'), c.left);
    EXPECT_EQ(padCenter(c.in, c.width, '*'), c.center);
  }
  EXPECT_EQ(untrim("ab", 4), "ab  ");
  EXPECT_EQ(untrim("abcdef", 2), "ab");
}

TEST(Text, SearchWithAndWithoutCase) {
  EXPECT_EQ(findText("LO", "hello", CaseRule::Ignore), 3);
  EXPECT_EQ(findText("LO", "hello", CaseRule::Exact), -1);
  EXPECT_EQ(findText("", "hello", CaseRule::Ignore), -1);
  EXPECT_EQ(findText("hello!", "hello", CaseRule::Exact), -1);
  EXPECT_EQ(findLastByte('l', "hello", CaseRule::Exact), 3);
  EXPECT_EQ(findLastByte('L', "hello", CaseRule::Exact), -1);
  EXPECT_EQ(findLastByte('L', "hello", CaseRule::Ignore), 3);
  EXPECT_EQ(findNthByte('a', "banana", 1, CaseRule::Exact), 1);
  EXPECT_EQ(findNthByte('a', "banana", 3, CaseRule::Exact), 5);
  EXPECT_EQ(findNthByte('a', "banana", 4, CaseRule::Exact), -1);
  EXPECT_EQ(findNthByte('A', "banana", 2, CaseRule::Ignore), 3);
  EXPECT_EQ(findNthByte('a', "banana", 0, CaseRule::Exact), -1);
  EXPECT_EQ(findNthByte('a', "banana", -2, CaseRule::Exact), -1);
  EXPECT_EQ(firstDifference("abc", "abc"), 0);
  EXPECT_EQ(firstDifference("abc", "abd"), 3);
  EXPECT_EQ(firstDifference("ab", "abc"), 3);
  EXPECT_EQ(firstDifference("", "x"), 1);
  EXPECT_EQ(firstDifference("", ""), 0);
}

TEST(Text, TokensSkipRunsOfDelimiters) {
  struct Case {
    const char* text;
    const char* delimiters;
    int n;
    const char* token;
    int offset;
  };
  const Case cases[] = {
      {"one two  three", " ", 1, "one", 0},
      {"one two  three", " ", 3, "three", 9},
      {"one two  three", " ", 4, "", -1},
      {",,a,,b,", ",", 1, "a", 2},
      {",,a,,b,", ",", 2, "b", 5},
      {"a;b,c", ",;", 2, "b", 2},
      {"a\tb\r\nc", "", 3, "c", 5},
      {"abc", " ", 0, "", -1},
      {"abc", " ", -1, "", -1},
      {"", " ", 1, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
    EXPECT_EQ(token(c.text, c.delimiters, c.n), c.token);
    EXPECT_EQ(tokenOffset(c.text, c.delimiters, c.n), c.offset);
  }
}
