// The shell's registration tables: names unique (also against the engine's own), signatures
// in the registry's grammar, every row registered with its convention, calls through the
// real engine for every signature shape, the unbound rows answering the named error, and
// the list of rows bound so far.
#include "shell/builtin_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "script/builtins/core.h"
#include "script/engine.h"
#include "script/units.h"
#include "script/vm/run.h"
#include "shell_fixture.h"
#include "win16/user.h"

namespace shell::testing {
namespace {

using script::CallConvention;

std::vector<ShellBuiltinRow> allRows() {
  std::vector<ShellBuiltinRow> rows;
  for (auto table : {BuiltinTable2(), BuiltinTable1()}) rows.insert(rows.end(), table.begin(), table.end());
  return rows;
}

class BuiltinTables : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_EQ(script::InitEngine(engine), 1);
    engine.output = [](void* context, std::string_view text) {
      static_cast<std::string*>(context)->append(text);
    };
    engine.outputContext = &output;
  }
  void TearDown() override {
    script::FreeScriptUnits(engine);
    script::FreeEngine(engine);
    ShellFixture::TearDown();
  }
  void registerAll() {
    ASSERT_EQ(script::RegisterCoreBuiltins(engine), 1);
    ASSERT_EQ(RegisterBuiltins2(engine), 1);
  }
  const script::BuiltinRecord* recordOf(std::string_view name) {
    uint16_t slot = script::LookupSymbol(engine.names, name, 0);
    if (slot == 0 || script::GetSymbolKind(engine.names, slot) != script::kSymbolBuiltin) return nullptr;
    return static_cast<const script::BuiltinRecord*>(script::GetSymbolData(engine.names, slot));
  }
  // Runs `source`; the status, with the output in `output` (cleared first).
  script::RunStatus run(std::string source) {
    script::FreeScriptUnits(engine);
    output.clear();
    return script::RunScriptText(engine, "TEST", source);
  }

  script::Engine engine;
  std::string output;
};

TEST_F(BuiltinTables, NamesAreUniqueUpperCaseAndApartFromTheEngines) {
  EXPECT_EQ(BuiltinTable2().size(), 217u);
  EXPECT_EQ(BuiltinTable1().size(), 148u);
  std::set<std::string_view> core;
  for (const script::BuiltinRow& row : script::CoreBuiltinTable()) core.insert(row.name);
  std::set<std::string_view> seen;
  const std::regex name("_?[A-Z][A-Z0-9]*");
  for (const ShellBuiltinRow& row : allRows()) {
    EXPECT_TRUE(seen.insert(row.name).second) << row.name << " occurs twice";
    EXPECT_FALSE(core.count(row.name)) << row.name << " is one of the engine's own";
    EXPECT_TRUE(std::regex_match(std::string(row.name), name)) << row.name;
  }
}

TEST_F(BuiltinTables, SignaturesFollowTheGrammarAndRegisterAsTheRegistryParsesThem) {
  // A result letter, then parameter letters, with `*` (the count) only last.
  const std::regex grammar("[IULC][IULC]*\\*?");
  for (const ShellBuiltinRow& row : allRows())
    EXPECT_TRUE(std::regex_match(std::string(row.signature), grammar)) << row.name << " " << row.signature;
  // Alone in an engine every row must parse: an existing name would be accepted unparsed.
  for (const ShellBuiltinRow& row : allRows()) {
    script::Engine fresh;
    ASSERT_EQ(script::InitEngine(fresh), 1);
    EXPECT_EQ(script::RegisterBuiltinEx(fresh, row.routine, row.name, row.signature, row.convention, 0), 1)
        << row.name << " " << row.signature;
    script::FreeEngine(fresh);
  }
}

TEST_F(BuiltinTables, EveryRowResolvesWithItsConventionAfterTheEnginesOwn) {
  registerAll();
  std::vector<std::string_view> pascal;
  for (const ShellBuiltinRow& row : allRows()) {
    const script::BuiltinRecord* record = recordOf(row.name);
    ASSERT_NE(record, nullptr) << row.name;
    EXPECT_EQ(record->routine, row.routine) << row.name;
    EXPECT_EQ(std::string_view(record->letters.data()), row.signature) << row.name;
    EXPECT_EQ(record->convention, row.convention) << row.name;
    if (row.convention == CallConvention::Pascal) pascal.push_back(row.name);
  }
  EXPECT_EQ(pascal, (std::vector<std::string_view>{
                        "COMMENTCREATE", "COMMENTDELETE", "COMMENTUPDATE", "FMCREATEEVENT", "HELP", "MSGBOX",
                        "MSGDELAY", "MSGDLG", "MSGPOPUP", "MSGPOST", "MSGWINPOST", "MSGWINSEND",
                        "SELECTCOLOR", "USERUPDATE", "WSUPDATE", "_WSUPDATE", "SYSRUN"}));
  // The engine's own names keep their own routines.
  for (const script::BuiltinRow& row : script::CoreBuiltinTable()) {
    const script::BuiltinRecord* record = recordOf(row.name);
    ASSERT_NE(record, nullptr) << row.name;
    EXPECT_EQ(record->routine, row.routine) << row.name;
  }
}

// Changes visibly as rows get bound: a row moves from the shared routine to its own (kept
// in name order).
TEST_F(BuiltinTables, RowsBoundSoFar) {
  std::vector<std::string_view> bound;
  for (const ShellBuiltinRow& row : allRows())
    if (row.bound) bound.push_back(row.name);
  std::sort(bound.begin(), bound.end());
  EXPECT_EQ(bound, (std::vector<std::string_view>{
                       "CORVRUN",     "EVALCLOSEWINDOW", "FILEERROR",     "GETDROPDATA", "GETEVENT",
                       "GETOBJEVENT", "GFXFLUSHALL",     "GFXFLUSHIMAGE", "HELP",        "MSGBOX",
                       "MSGDELAY",    "MSGDLG",          "MSGPOPUP",      "MSGPOST",     "MSGWINPOST",
                       "MSGWINSEND",  "SELECTCOLOR",     "STRAT",         "SWINIT",      "SYSCONFIG"}));
}

// One call through the first unbound row of each signature: the arguments pass the
// registry, and the call raises error 17, names the built-in on the script's output and in
// the audit log, and gives 0 or an empty text rather than failing the script.
TEST_F(BuiltinTables, UnboundRowsOfEverySignatureAnswerTheNamedError) {
  registerAll();
  const std::vector<ShellBuiltinRow> rows = allRows();
  std::map<std::string_view, const ShellBuiltinRow*> shapes;
  for (const ShellBuiltinRow& row : rows)
    if (!row.bound) shapes.emplace(row.signature, &row);
  ASSERT_GT(shapes.size(), 50u);
  for (const auto& [signature, row] : shapes) {
    std::string arguments;
    for (char letter : signature.substr(1)) {
      if (letter == '*') break;
      if (!arguments.empty()) arguments += ", ";
      arguments += letter == 'C' ? "'x'" : "7";
    }
    std::string name(row->name);
    admin.audit.clear();
    ASSERT_EQ(run("r = " + name + "(" + arguments + ")\nPRINT(TYPE(r), '[', r, ']')\n"),
              script::RunStatus::Done)
        << name;
    EXPECT_EQ(engine.errorCode, 17) << name;
    EXPECT_EQ(engine.errorLine, 1) << name;
    const char* expected = signature[0] == 'C' ? "C[]" : "N[0]";
    EXPECT_EQ(output, NotAvailableText(name) + "\r\n" + expected) << name;
    EXPECT_EQ(admin.audit, (std::vector<AuditLine>{{kAuditError, 0, NotAvailableText(name)}})) << name;
  }
}

TEST_F(BuiltinTables, ArgumentsAreStillCheckedBeforeTheNamedError) {
  registerAll();
  EXPECT_EQ(run("DESKOBJPOSX('D3123')\n"), script::RunStatus::Failed);  // "ICC": one missing
  EXPECT_EQ(engine.errorCode, 42);
  EXPECT_TRUE(admin.audit.empty());
}

// Bound rows reach their routines: the function library, the message box, the script gate.
TEST_F(BuiltinTables, BoundRowsReachTheirRoutines) {
  registerAll();
  ASSERT_EQ(run("PRINT(STRAT('lo', 'hello'), ',', STRAT('', 'x'), ',', STRAT('LO', 'hello'))"),
            script::RunStatus::Done);
  EXPECT_EQ(output, "3,-1,-1");

  ASSERT_EQ(run("FILEOPEN('NONE.TXT', 0)\nPRINT(FILEERROR())"), script::RunStatus::Done);
  EXPECT_NE(output, "0");
  ASSERT_EQ(run("h = FILECREATE('MADE.TXT', 0)\nFILECLOSE(h)\nPRINT(FILEERROR())"), script::RunStatus::Done);
  EXPECT_EQ(output, "0");

  std::string seen;
  h.on_dialog("MSGBOX", [&](plat::testing::DialogDriver& d) {
    seen = d.caption();
    d.end(w16::IDNO);
  });
  ASSERT_EQ(run("PRINT(MSGBOX(0, 'Go on?', 'Asking', 4))"), script::RunStatus::Done);
  EXPECT_EQ(seen, "Asking");
  EXPECT_EQ(output, std::to_string(w16::IDNO));

  ASSERT_EQ(run("PRINT(SYSCONFIG(0))"), script::RunStatus::Done);
  EXPECT_EQ(output, "1");
  EXPECT_EQ(calls, (std::vector<std::string>{"SYSCONFIG"}));
}

std::vector<w16::UINT> received;

w16::LRESULT answeringWindow(w16::HWND hwnd, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam) {
  if (message >= w16::WM_USER || message == w16::WM_SETTEXT) received.push_back(message);
  if (message == w16::WM_USER + 1) return 0x12345678 + wParam + lParam;
  return w16::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(BuiltinTables, WindowMessagesGoThroughTheScriptGate) {
  registerAll();
  w16::WNDCLASS wc{};
  wc.lpfnWndProc = answeringWindow;
  wc.lpszClassName = "ANSWERS";
  ASSERT_TRUE(w16::RegisterClass(&wc));
  w16::HWND window = w16::CreateWindow("ANSWERS", "kept", w16::WS_POPUP, 0, 0, 10, 10, w16::HWND(),
                                       w16::HMENU(), w16::HINSTANCE(), nullptr);
  ASSERT_TRUE(window);
  const std::string handle = std::to_string(static_cast<uint16_t>(window.value));
  received.clear();
  // A 32-bit answer; a pointer message with an integer lParam refused before the window.
  ASSERT_EQ(
      run("PRINT(MSGWINSEND(" + handle + ", 1025, 2, 3), ',', MSGWINSEND(" + handle + ", 12, 0, 4660))"),
      script::RunStatus::Done);
  EXPECT_EQ(output, std::to_string(0x12345678 + 5) + ",0");
  ASSERT_EQ(run("PRINT(MSGWINPOST(" + handle + ", 1026, 0, 0))"), script::RunStatus::Done);
  EXPECT_EQ(output, "1");
  w16::MSG msg;
  while (w16::PeekMessage(&msg, w16::HWND(), 0, 0, w16::PM_REMOVE)) w16::DispatchMessage(&msg);
  EXPECT_EQ(received, (std::vector<w16::UINT>{w16::WM_USER + 1, w16::WM_USER + 2}));
  char text[16] = {};
  w16::GetWindowText(window, text, sizeof text);
  EXPECT_STREQ(text, "kept");
  w16::DestroyWindow(window);
  w16::UnregisterClass("ANSWERS", w16::HINSTANCE());
}

class RecordingFiles : public FileServices {
 public:
  int fmInit() override { return 1; }
  void fmExit() override {}
  void FileStatusInit(int) override {}
  int SWINIT(const char* port) override { return ports.push_back(port), -2; }
  void SWCLOSE() override {}
  void CloseFmWindows() override {}
  void CloseGfxWindows() override {}
  w16::WNDPROC GFXCLASSPROC() override { return nullptr; }
  std::vector<std::string> ports;
};

// Rows bound to another subsystem's service answer the named error while it is absent.
TEST_F(BuiltinTables, ServiceRowsNameTheErrorWithoutTheirService) {
  registerAll();
  ASSERT_EQ(run("a = SWINIT('COM2')\nb = EVALCLOSEWINDOW()\nPRINT(a, b)"), script::RunStatus::Done);
  EXPECT_EQ(engine.errorCode, 17);
  EXPECT_EQ(output, NotAvailableText("SWINIT") + "\r\n" + NotAvailableText("EVALCLOSEWINDOW") + "\r\n00");
  RecordingFiles files;
  services().files = &files;
  ASSERT_EQ(run("PRINT(SWINIT('COM2'))"), script::RunStatus::Done);
  EXPECT_EQ(output, "-2");
  EXPECT_EQ(files.ports, (std::vector<std::string>{"COM2"}));
}

}  // namespace
}  // namespace shell::testing
