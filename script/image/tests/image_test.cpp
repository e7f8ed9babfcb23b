// Compiled image tests: build -> check -> load -> run gives the transcript of running the
// source; what an image carries and how loading binds it; damaged images (every truncation,
// byte flips, counts that do not fit) are refused without reading out of bounds.
#include "script/image/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "script/builtins/memory.h"
#include "script/builtins/output.h"
#include "script/compiler/compile.h"
#include "script/tests/statement_corpus.h"
#include "script/units.h"
#include "script/vm/exec.h"
#include "script/vm/run.h"

namespace script {
namespace {

void collect(void* context, std::string_view text) {
  static_cast<std::string*>(context)->append(text);
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitEngine(engine), 1);
    ASSERT_EQ(RegisterOutputBuiltins(engine, collect, &out), 1);
    ASSERT_EQ(RegisterObjectMemoryBuiltins(engine), 1);
    engine.runningTaskId = kTask;
  }
  void TearDown() override {
    FreeScriptUnits(engine);
    FreeEngine(engine);
  }
  std::vector<std::byte> build(const std::string& text, uint32_t owner = kCompileOwner) {
    source = text;
    std::string problem;
    std::vector<std::byte> image = BuildCompiledImage(engine, "TEST", source.data(), owner, &problem);
    EXPECT_FALSE(image.empty()) << problem << FormatScriptError(engine.errorLine, engine.errorCode);
    return image;
  }
  // Transcript of loading and running, with the error appended as `run` of the VM tests does.
  std::string load(const std::vector<std::byte>& image, uint32_t owner = kTask) {
    out.clear();
    ClearScriptError(engine);
    const int result = LoadCompiledImage(engine, image, "TEST", owner);
    EXPECT_EQ(engine.depth, 0);
    return result == 1 ? out : out + FormatScriptError(engine.errorLine, engine.errorCode);
  }
  std::string runSource(const std::string& text) {
    out.clear();
    source = text;
    ClearScriptError(engine);
    const int result = CompileAndRunMain(engine, "TEST", source.data());
    return result == 1 ? out : out + FormatScriptError(engine.errorLine, engine.errorCode);
  }
  static constexpr uint32_t kTask = 1;
  static constexpr uint32_t kCompileOwner = 100;
  Engine engine;
  std::string out;
  std::string source;
};

TEST_F(ImageTest, RoundTripGivesTheTranscriptOfTheSource) {
  uint32_t owner = 1000;
  for (const testing::TranscriptCase& c : testing::kStatementCorpus) {
    SCOPED_TRACE(c.name);
    const std::string direct = runSource(c.source);
    ReleaseOwnerSymbols(engine, kTask);
    ReleaseOwnerVariables(engine, kTask);
    const std::vector<std::byte> image = build(c.source, owner++);
    std::string problem;
    ASSERT_TRUE(CheckCompiledImage(image, &problem)) << problem;
    EXPECT_EQ(load(image), direct);
    ReleaseOwnerSymbols(engine, kTask);
    ReleaseOwnerVariables(engine, kTask);
  }
}

TEST_F(ImageTest, ImageCarriesUnitsCalledNamesAndUncalledFunctions) {
  const std::vector<std::byte> image =
      build("PRINT(twice(21))\nFUNCTION twice(n)\nRETURN n * 2\nEND\nFUNCTION unused\nRETURN 1\nEND");
  const std::string bytes(reinterpret_cast<const char*>(image.data()), image.size());
  for (const char* name : {"MAIN", "TWICE", "UNUSED", "PRINT"})
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
  EXPECT_EQ(base::getU16(image, 3), 3);  // three units carry code
  EXPECT_EQ(std::to_integer<int>(image[0]), 2);
  EXPECT_EQ(base::getU16(image, 1), image.size());
  EXPECT_EQ(load(image), "42");
  // Building left no symbol of its compile owner behind.
  EXPECT_EQ(FindOwnUnit(engine, "TWICE", kCompileOwner), 0);
}

TEST_F(ImageTest, TwoLoadsMakeIndependentUnitsOfTheirOwners) {
  const std::vector<std::byte> image = build("PRINT(f())\nFUNCTION f\nRETURN 'f'\nEND");
  EXPECT_EQ(load(image, 1), "f");
  engine.runningTaskId = 2;
  EXPECT_EQ(load(image, 2), "f");
  engine.runningTaskId = kTask;
  const uint16_t first = FindOwnUnit(engine, "F", 1);
  const uint16_t second = FindOwnUnit(engine, "F", 2);
  EXPECT_NE(first, 0);
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(FindOwnUnit(engine, "F", 3), 0);
}

TEST_F(ImageTest, CallInsideACodeBlockReachesTheLoadedFunction) {
  const char* text = "b = {|x| g(x)}\nPRINT((b)(4))\nFUNCTION g(v)\nRETURN v + 1\nEND";
  EXPECT_EQ(load(build(text)), "5");
}

// A load under a fresh owner (what a load in task 0 uses) leaves nothing defined after it.
TEST_F(ImageTest, LoadUnderAFreshOwnerDefinesNothingThatOutlivesTheRun) {
  const std::vector<std::byte> image = build("STATIC s\ns = 5\nPRINT(h())\nFUNCTION h\nRETURN 'h'\nEND");
  EXPECT_EQ(load(image, 500), "h");
  EXPECT_EQ(FindOwnUnit(engine, "H", 500), 0);
  EXPECT_EQ(FindOwnUnit(engine, "MAIN", 500), 0);
  EXPECT_EQ(engine.runningTaskId, kTask);
}

TEST_F(ImageTest, CallOfANameTheModuleNeverDefinesFailsWhenCalled) {
  const std::vector<std::byte> image = build("PRINT('a')\nnowhere()\nPRINT('b')");
  EXPECT_EQ(load(image), "a(2) error E43: Unknown Procedure/Function.");
}

TEST_F(ImageTest, ImageTooLargeForItsFieldsIsRefusedWhenBuilt) {
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "FUNCTION f" + std::to_string(i) + "\nRETURN '" + std::string(150, 'x') + "'\nEND\n";
  source = text;
  std::string problem;
  EXPECT_TRUE(BuildCompiledImage(engine, "TEST", source.data(), kCompileOwner, &problem).empty());
  EXPECT_NE(problem.find("65535"), std::string::npos);
  EXPECT_EQ(FindOwnUnit(engine, "F1", kCompileOwner), 0);
}

struct DamageCase {
  const char* name;
  size_t offset;
  uint16_t value;  // written as a u16
};

// Header fields and the first entry's fields set to values that do not fit.
const DamageCase kDamage[] = {
    {"magic", 0, 0x0203},          {"total_length", 1, 0x10},        {"unit_count", 3, 0x7F},
    {"capacity_too_small", 5, 1},  {"entry_count", 7, 0x7F},         {"first_entry_slot", 9, 0xFF00},
    {"first_entry_kind", 11, 'Z'}, {"first_name_length", 12, 0xFFF},
};

TEST_F(ImageTest, DamagedHeadersAreRefused) {
  const std::vector<std::byte> good = build("PRINT(f(1))\nFUNCTION f(a)\nRETURN a\nEND");
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> image = good;
    base::putU16(base::Bytes(image), c.offset, c.value);
    std::string problem;
    EXPECT_FALSE(CheckCompiledImage(image, &problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(load(image), "(0) error E40: Internal error.");
  }
}

// Every truncation is refused; every single-byte flip is refused or loads and runs cleanly
// (the sanitizers catch any read out of bounds). A flip may turn a loop endless: the switch
// point ends the run after a bounded number of turns.
int switchBudget = 0;
int boundedSwitch(Engine&) {
  return --switchBudget > 0 ? 1 : 0;
}

TEST_F(ImageTest, MutationsFailCleanly) {
  engine.switchTask = boundedSwitch;
  const char* sources[] = {
      "PRINT(f(1), 'x')\nFUNCTION f(a)\nb = {|y| a + y}\nRETURN (b)(2)\nEND",
      "FOR (i = 0; i < 3; i++)\nSWITCH (i)\nCASE 1\nPRINT('one')\nDEFAULT\nPRINT(i)\nEND\nEND",
  };
  uint32_t owner = 2000;
  for (const char* text : sources) {
    const std::vector<std::byte> good = build(text, owner++);
    for (size_t length = 0; length < good.size(); ++length) {
      std::vector<std::byte> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_FALSE(CheckCompiledImage(cut)) << length;
      EXPECT_EQ(LoadCompiledImage(engine, cut, "TEST", owner), 0);
    }
    for (size_t at = 0; at < good.size(); ++at) {
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::vector<std::byte> image = good;
        image[at] ^= static_cast<std::byte>(flip);
        out.clear();
        switchBudget = 200;
        (void)LoadCompiledImage(engine, image, "TEST", owner + 10000);
        EXPECT_EQ(FindOwnUnit(engine, "MAIN", owner + 10000), 0);
      }
    }
  }
}

}  // namespace
}  // namespace script
