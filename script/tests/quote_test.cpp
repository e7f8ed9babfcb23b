// QuoteQscString: every text, quotes, backslashes and control characters included, reads
// back as itself when the expression is compiled and run, also where a comment marker
// follows a backslash inside the text.
#include "script/quote.h"

#include <gtest/gtest.h>

#include "script/builtins/core.h"
#include "stmt_fixture.h"

namespace script::testing {
namespace {

class QuoteTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ASSERT_EQ(RegisterCoreBuiltins(engine), 1);
  }
};

TEST(QuoteForms, PlainTextIsOneLiteral) {
  EXPECT_EQ(QuoteQscString(""), "''");
  EXPECT_EQ(QuoteQscString("notepad.exe win.ini"), "'notepad.exe win.ini'");
  EXPECT_EQ(QuoteQscString("it's"), "'it\\'s'");
  EXPECT_EQ(QuoteQscString("a\r\nb"), "'a'+chr(13)+chr(10)+'b'");
}

TEST_F(QuoteTest, EveryTextReadsBackExactly) {
  const std::string texts[] = {
      "",
      "C:\\WINDOWS\\NOTEPAD.EXE",
      "ends in a backslash\\",
      "x\\\r// after a backslash",
      "a\\' // not a comment",
      "dir\\\\ // still text",
      "quote ' and \" both",
      "')+corvrun('format c:",
      "line1\r\nline2\ttab\x01\x7f",
      "\r",
      "semi; colon // slash",
      "caf\xe9 \xff",
  };
  for (const std::string& text : texts) {
    std::string expected;
    for (char c : text)
      expected += (c == '\r') ? std::string("<CR>") : (c == '\n') ? std::string("<LF>") : std::string(1, c);
    const std::string source =
        "x = " + QuoteQscString(text) +
        "\ny = ''\nFOR (i = 1; i <= LEN(x); i++)\nc = SUBSTR(x, i, 1)\n"
        "IF (c == chr(13))\ny += '<CR>'\nELSEIF (c == chr(10))\ny += '<LF>'\nELSE\ny += c\n"
        "END\nEND\nPRINT(y)";
    EXPECT_EQ(run(source), expected) << source;
    FreeScriptUnits(engine);
  }
}

}  // namespace
}  // namespace script::testing
