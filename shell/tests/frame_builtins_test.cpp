// The frame's built-ins called from a script: each call's result and effect, and
// missing or wrong arguments refused as script errors.
#include "shell/frame_builtins.h"

#include <gtest/gtest.h>

#include <string>

#include "script/builtins/core.h"
#include "script/compiler/compile.h"
#include "script/units.h"
#include "script/vm/run.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

class FrameBuiltins : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(script::InitEngine(engine), 1);
    ASSERT_EQ(script::RegisterCoreBuiltins(engine), 1);
    ASSERT_EQ(RegisterFrameBuiltins(engine), 1);
  }
  void TearDown() override {
    script::FreeScriptUnits(engine);
    script::FreeEngine(engine);
    ShellFixture::TearDown();
  }
  script::Engine engine;
};

TEST_F(FrameBuiltins, CallsReachTheHelpers) {
  recordBoxes(w16::IDCANCEL);
  std::string source =
      "a = MSGPOST(3, 'from a script')\n"
      "c = MSGDLG(0, 0, 'Title', 'Text')\n"
      "d = SELECTCOLOR(0, 255)\n"
      "MSGPOST(1, STR(a) + STR(c) + STR(d))\n";
  h.on_choose_color([](w16::COLORREF) { return std::optional<w16::COLORREF>(); });  // cancelled
  ASSERT_EQ(script::CompileAndRunMain(engine, "TEST", source.data()), 1)
      << engine.errorLine << " " << script::FormatScriptError(engine.errorLine, engine.errorCode);
  ASSERT_EQ(admin.audit.size(), 2u);
  EXPECT_EQ(admin.audit[0], (AuditLine{3, 0, "from a script"}));
  EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{{"Title", "Text"}}));
  std::string numbers = admin.audit[1].text;
  numbers.erase(std::remove(numbers.begin(), numbers.end(), ' '), numbers.end());
  EXPECT_EQ(numbers, "10255");  // MSGDLG cancelled: 0; SELECTCOLOR cancelled: the colour given
}

TEST_F(FrameBuiltins, MissingOrWrongArgumentsAreScriptErrors) {
  for (const char* source : {"MSGPOST(4)", "MSGPOST()", "HELP()"}) {
    script::FreeScriptUnits(engine);
    std::string text = source;
    EXPECT_EQ(script::CompileAndRunMain(engine, "TEST", text.data()), 0) << source;
  }
  EXPECT_TRUE(admin.audit.empty());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace shell::testing
