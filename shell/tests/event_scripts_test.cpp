// Event scripts with the real script engine: the default user script, the user event object
// made from "defuser.qsc" or the default, the event code that GETEVENT reads inside the
// script, and where an event source file may come from.
#include "shell/event_scripts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "script/builtins/core.h"
#include "script/engine.h"
#include "script/units.h"
#include "script/vm/run.h"
#include "shell/builtin_tables.h"
#include "shell/config.h"
#include "shell_fixture.h"

namespace shell {
namespace {

struct StoredObject {
  std::vector<uint8_t> header;
  std::string source;
};

// Object services that keep stored objects in a table and run an object's source in the
// test's engine, noting the event code each run saw.
class ScriptObjects : public ObjectServices {
 public:
  explicit ScriptObjects(script::Engine& engine) : engine_(engine) {}
  int SetObjectComponents(uint8_t* header, const char* source, const uint8_t*) override {
    const std::string id(reinterpret_cast<const char*>(header));
    stored[id] = {std::vector<uint8_t>(header, header + 254), source ? source : ""};
    return 1;
  }
  int RunObjectAction(w16::HWND, const char* id, uint16_t, int) override {
    codes.push_back(GETEVENT());
    auto it = stored.find(id);
    if (it == stored.end()) return 0;
    script::FreeScriptUnits(engine_);
    status = script::RunScriptText(engine_, id, it->second.source);
    return status == script::RunStatus::Done;
  }
  std::map<std::string, StoredObject> stored;
  std::vector<int> codes;
  script::RunStatus status = script::RunStatus::Done;

 private:
  script::Engine& engine_;
};

struct EventScripts : testing::ShellFixture {
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(GetStartupParams(), 1);
    ASSERT_EQ(script::InitEngine(engine), 1);
    engine.output = [](void* context, std::string_view text) {
      static_cast<std::string*>(context)->append(text);
    };
    engine.outputContext = &output;
    ASSERT_EQ(script::RegisterCoreBuiltins(engine), 1);
    ASSERT_EQ(RegisterBuiltins2(engine), 1);
    services().objects = &objects;
    recordBoxes();
  }
  void TearDown() override {
    script::FreeScriptUnits(engine);
    script::FreeEngine(engine);
    ShellFixture::TearDown();
  }
  // A default object header as the object layer would hand it over.
  std::vector<uint8_t> defaultHeader() {
    std::vector<uint8_t> header(254, 0);
    header[110] = 0x84;  // style
    header[112] = 0x0D;  // options
    header[113] = 0x10;
    return header;
  }
  void makeUserEvent() {
    std::vector<uint8_t> header = defaultHeader();
    ASSERT_EQ(MakeUserEventObject(header.data()), 1);
  }
  const StoredObject& userEvent() { return objects.stored.at("_USER_EVENT"); }

  script::Engine engine;
  std::string output;
  ScriptObjects objects{engine};
};

TEST_F(EventScripts, TheDefaultUserScriptIsTwelveLinesEndedByCrLf) {
  EXPECT_EQ(DefaultUserScript(),
            "switch(GetEvent())\r\n"
            "  case 0    // ERROR\r\n"
            "    msgbox(0, 'Warning! An error has been detected by the event handler!', 'E R R O R', 0)\r\n"
            "    break\r\n"
            "  case 1    // INIT\r\n"
            "    // called when a new user is first created\r\n"
            "    break\r\n"
            "  case 2    // LOGIN\r\n"
            "    break\r\n"
            "  case 3    // LOGOUT\r\n"
            "    break\r\n"
            "end\r\n");
}

TEST_F(EventScripts, TheUserEventObjectTakesDefuserQscOrTheDefault) {
  makeUserEvent();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(userEvent().header.data() + 16)), "User Event Script");
  EXPECT_EQ(userEvent().header[110], 0x84);  // the rest of the header as given
  EXPECT_EQ(userEvent().source, DefaultUserScript());

  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\DEFUSER.QSC", std::string("PRINT('mine')\r\n\0tail", 20)));
  makeUserEvent();
  EXPECT_EQ(userEvent().source, "PRINT('mine')\r\n");  // up to its first NUL

  // Too long for an object record: refused with a message, and the default is used.
  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\DEFUSER.QSC", std::string(65'535 - 254, 'x')));
  makeUserEvent();
  EXPECT_EQ(userEvent().source, DefaultUserScript());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes.empty() || boxes[0].second.find("defuser.qsc") != std::string::npos);
}

TEST_F(EventScripts, GetEventReadsTheCodeOfTheRunningEvent) {
  std::string before = "PRINT(GETEVENT())";
  ASSERT_EQ(script::RunScriptText(engine, "BEFORE", before), script::RunStatus::Done);
  EXPECT_EQ(output, "0");  // before any event

  ASSERT_TRUE(
      h.write_file("F:\\CORVA\\DATA\\DEFUSER.QSC",
                   "switch(GetEvent())\r\n  case 1\r\n    PRINT('init ')\r\n    break\r\n  case 2\r\n"
                   "    PRINT('login ')\r\n    break\r\n  case 3\r\n    PRINT('logout ')\r\nend\r\n"));
  makeUserEvent();
  output.clear();
  for (int code : {kUserEventFirstLogon, kUserEventLogon, kUserEventLogoff}) EXPECT_EQ(RunUserEvent(code), 1);
  EXPECT_EQ(objects.codes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(output, "init login logout ");
  EXPECT_EQ(GETEVENT(), 3);  // kept until the next event

  // The default script runs its logoff branch without a word.
  objects.stored["_USER_EVENT"].source = DefaultUserScript();
  boxes.clear();
  EXPECT_EQ(RunUserEvent(kUserEventLogoff), 1);
  EXPECT_EQ(objects.status, script::RunStatus::Done);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EventScripts, TheWorkstationEventObjectAsAFirstStartMakesIt) {
  ASSERT_EQ(MakeWsEventObject(), 1);
  const StoredObject& ws = objects.stored.at("_WS_EVENT");
  std::vector<uint8_t> expected(254, 0);
  std::memcpy(expected.data(), "_WS_EVENT", 9);
  std::memcpy(expected.data() + 16, "Workstation Event Script", 24);
  expected[82] = 1;                                      // category
  expected[84] = 1;                                      // access level
  expected[110] = 0x02, expected[111] = 0x04;            // style 0x402
  expected[112] = 0x0D, expected[113] = 0x10;            // options 0x100D
  expected[190] = expected[191] = expected[192] = 0x80;  // background 0x00808080
  EXPECT_EQ(ws.header, expected);
  EXPECT_EQ(ws.source, "//Workstation event script\r\n\r\ni = GetEvent()");
}

TEST_F(EventScripts, EventSourcesComeOnlyFromTheScriptOrDataDirectory) {
  globals().user.privateDir = "F:\\PRIVATE";
  for (const char* path :
       {"F:\\PRIVATE\\FMSOURCE.QSC", "F:\\CORVA\\FMSOURCE.QSC", "C:\\WINDOWS\\FMSOURCE.QSC"})
    ASSERT_TRUE(h.write_file(path, "planted"));
  char found[kPathBufferSize];
  EXPECT_EQ(FindEventSourceFile("fmsource.qsc", found), 0);
  EXPECT_STREQ(found, "");
  ASSERT_TRUE(h.write_file("F:\\CORVA\\DATA\\FMSOURCE.QSC", "data"));
  EXPECT_EQ(FindEventSourceFile("fmsource.qsc", found), 1);
  EXPECT_STREQ(found, "F:\\CORVA\\data\\fmsource.qsc");
  ASSERT_TRUE(h.write_file("F:\\CORVA\\SCRIPT\\FMSOURCE.QSC", "script"));
  EXPECT_EQ(FindEventSourceFile("fmsource.qsc", found), 1);
  EXPECT_STREQ(found, "F:\\CORVA\\script\\fmsource.qsc");
  // A name that names a directory of its own is not looked for.
  for (const char* name : {"..\\PRIVATE\\fmsource.qsc", "F:fmsource.qsc", "f*.qsc", ""})
    EXPECT_EQ(FindEventSourceFile(name, found), 0) << name;
}

}  // namespace
}  // namespace shell
