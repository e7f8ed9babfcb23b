#include "platform/profile/inifile.h"

#include <gtest/gtest.h>

using profile::IniText;

TEST(IniText, EditsKeepTheFilesShape) {
  enum Op { Set, DeleteKey, DeleteSection };
  struct Case {
    const char* before;
    Op op;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"", Set, "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"[S]\r\n", Set, "s", "k", "v", "[S]\r\nk=v\r\n"},  // empty section: right after its header
      {"[S]", Set, "S", "k", "v", "[S]\r\nk=v"},          // header without a line ending
      {"[A]\nx=1\n\n; note\n[B]\n", Set, "A", "y", "2",
       "[A]\nx=1\ny=2\n\n; note\n[B]\n"},  // LF file stays LF
      {"[A]\nx=1\n", Set, "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
      {"[A]\nx=1\n\n", Set, "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},  // no second blank line
      {"[A]\r\nx = 1 \r\n", Set, "a", "X", "1", "[A]\r\nX=1\r\n"},
      {"[A]\r\nx=1\r\n", Set, "A", "x", "1", "[A]\r\nx=1\r\n"},  // unchanged
      {"[A]\nx=1\n[B]\nx=2\n[a]\nx=3\n", DeleteKey, "A", "X", nullptr, "[A]\n[B]\nx=2\n[a]\n"},
      {"[A]\nx=1\n[B]\nx=2\n[a]\nx=3\n", DeleteSection, "a", nullptr, nullptr, "[B]\nx=2\n"},
      {"top=1\n[A]\nx=1\n", DeleteSection, "A", nullptr, nullptr, "top=1\n"},
      // A last line ending in a bare CR keeps it: the LF added after it would have merged
      // with it into a CR LF ending.
      {"[A]\nx=1\r", Set, "B", "y", "2", "[A]\nx=1\r\r\n\n[B]\ny=2\n"},
      {"[A]\nx=1\r", Set, "A", "y", "2", "[A]\nx=1\r\r\ny=2"},
  };
  for (const Case& c : cases) {
    IniText ini(c.before);
    switch (c.op) {
      case Set:
        ini.setValue(c.section, c.key, c.value);
        break;
      case DeleteKey:
        ini.deleteKey(c.section, c.key);
        break;
      case DeleteSection:
        ini.deleteSection(c.section);
        break;
    }
    EXPECT_EQ(ini.str(), c.after) << c.before;
  }
}

TEST(IniText, AddingASectionLeavesTheLastLineOfTheFileAsItReads) {
  for (const char* text : {"[A]\nx=1\r", "[A]\r\nx=1\r", "[A]\nx=1", "[A]\nx=1\n\r"}) {
    IniText ini(text);
    ini.setValue("B", "y", "2");
    IniText reread(ini.str());
    EXPECT_EQ(reread.value("A", "x"), IniText(text).value("A", "x")) << text;
    EXPECT_EQ(reread.keys("A"), IniText(text).keys("A")) << text;
    EXPECT_EQ(reread.value("B", "y"), std::optional<std::string>("2")) << text;
  }
}

TEST(IniText, LookupsUseTheFirstSectionAndIgnoreLinesOutsideSections) {
  IniText ini("k=top\n[A]\n  k  =  one  two  \nflag\n;k=comment\n[B]\nk=b\n[a]\nk=second\nz=1\n");
  EXPECT_EQ(ini.value("a", "K"), "one  two");
  EXPECT_EQ(ini.value("A", "flag"), "");
  EXPECT_EQ(ini.value("A", "z"), std::nullopt);
  EXPECT_EQ(ini.value("none", "k"), std::nullopt);
  EXPECT_EQ(ini.keys("A"), (std::vector<std::string>{"k", "flag"}));
  EXPECT_EQ(ini.keys("none"), std::nullopt);
  EXPECT_TRUE(profile::sameName("caf\xE9", "CAF\xC9"));  // CP1252 case folding
}
