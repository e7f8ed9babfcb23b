// Object windows on the headless back end with the real script engine: windows made from
// desktop entries, every event bit starting a task named by the caption, the stored
// token, compile errors, clicks against drag-moves, drops in both modes, script lines,
// look changes, Remove and Duplicate broadcasts, and each script reading its own event.
#include "menus/objwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menus/object_events.h"
#include "menus/object_records.h"
#include "menus/painting.h"
#include "menus/tests/picture_files.h"
#include "menus/tests/records_fixture.h"
#include "script/builtins/core.h"
#include "script/quote.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "shell/builtin_tables.h"
#include "shell/caches.h"
#include "shell/desktop_display.h"
#include "shell/dragdrop.h"
#include "shell/popups.h"
#include "shell/startup.h"
#include "shell/uihelpers.h"
#include "win16/gdi.h"

namespace corvane::menus {
namespace {

using namespace w16;

struct ObjectWindowTest : testing::RecordsFixture {
  void SetUp() override {
    RecordsFixture::SetUp();
    shell::GlobalState& g = shell::globals();
    g.windowTypeMessage = RegisterWindowMessage("WM_GETWINDOWTYPE");
    WNDCLASS wc;
    wc.style = kObjectClassStyle;
    wc.lpfnWndProc = OBJECTCLASSPROC;
    wc.cbWndExtra = 4;
    wc.hInstance = g.instance;
    wc.lpszClassName = kObjectWindowClass;
    ASSERT_TRUE(RegisterClass(&wc));
    script::Engine& engine = shell::ShellEngine();
    ASSERT_EQ(script::InitEngine(engine), 1);
    ASSERT_EQ(script::RegisterCoreBuiltins(engine), 1);
    (void)shell::RegisterBuiltins2(engine);
    g.currentDesktop = shell::DesktopRecord{};
    g.currentDesktop->id = "D3000001";
    ResetObjectEvents();
    recordBoxes();
    ObjectHeader made;
    ASSERT_EQ(GetDefObjectRecord(made), 1);  // its audit line is not a script's
    broadcaster.audit.clear();
  }
  void TearDown() override {
    // Entries placed through the desktop display hold drawing objects and pinned pictures.
    if (shell::globals().currentDesktop)
      for (size_t i = 0; i < shell::globals().currentDesktop->entries.size(); ++i)
        shell::FreeDesktopEntryGdi(static_cast<int>(i));
    for (HWND w : h.top_level())
      if (ObjectWindowRecordOf(w)) DestroyWindow(w);
    shell::globals().currentDesktop.reset();
    UnregisterClass(kObjectWindowClass, shell::globals().instance);
    script::FreeScriptUnits(shell::ShellEngine());
    script::FreeEngine(shell::ShellEngine());
    ResetObjectEvents();
    RecordsFixture::TearDown();
  }

  // A stored object with that caption, source, look and options, placed on the current
  // desktop at (x, y) with its own window; returns the window.
  HWND place(const std::string& caption, const char* source, uint16_t style, uint16_t options, int x = 100,
             int y = 100, char scope = '3') {
    std::string id;
    EXPECT_EQ(CreateObjectFromAction(id, caption, scope, source, ""), 1);
    ObjectHeader header;
    EXPECT_EQ(GetObjectHeader(id, header), 1);
    header.setStyle(style);
    header.setOptions(options);
    EXPECT_EQ(SetObjectHeader(header), 1);
    shell::DesktopEntry entry;
    entry.id = id;
    entry.caption = caption;
    entry.style = style;
    entry.options = options;
    entry.rect = RECT{int16_t(x), int16_t(y), int16_t(x + 80), int16_t(y + 40)};
    entry.showState = 1;
    auto& entries = shell::globals().currentDesktop->entries;
    entries.push_back(entry);
    EXPECT_EQ(CreateObjectWindow(id, uint16_t(entries.size() - 1)), 1);
    h.pump();
    return entries.back().window;
  }
  static std::string idOf(HWND w) { return ObjectWindowRecordOf(w)->id; }
  static std::string sourceOf(const std::string& id) {
    ObjectHeader header;
    std::optional<std::string> source;
    std::vector<uint8_t> token;
    EXPECT_EQ(GetObjectComponents(id, header, source, token), 1);
    return source.value_or("<none>");
  }
  static std::vector<uint8_t> tokenOf(const std::string& id) {
    std::vector<uint8_t> token;
    EXPECT_EQ(GetObjectToken(id, token), 1);
    return token;
  }
  std::vector<std::string> posted() const {
    std::vector<std::string> out;
    for (const auto& line : broadcaster.audit)
      if (line.category == 3) out.push_back(line.text);
    return out;
  }
  static std::vector<std::string> taskNames() {
    std::vector<std::string> names;
    for (int i = 1; i < script::TaskCount(); ++i) names.push_back(script::TaskAt(i)->name);
    return names;
  }
  // Runs `body` as the program body; the tasks it starts run to their end afterwards.
  template <class F>
  void inProgram(F body) {
    static F* current;
    current = &body;
    ASSERT_EQ(script::RunSystemTask(
                  shell::ShellEngine(), [](script::Engine&, void*) { (*current)(); }, nullptr),
              1);
  }

  shell::testing::RecordingAdmin& broadcaster = admin;
};

constexpr const char* kReportEvent = "MSGPOST(3, 'ev ' + ALLTRIM(STR(GETOBJEVENT())))";

TEST_F(ObjectWindowTest, WindowFromEntryHasItsStyleTitleAndPlace) {
  HWND plain = place("Plain", "x = 1", kLookText, kOptionMoveable, 40, 50);
  HWND sized = place("Sized", "x = 1", kLookText, kOptionSizeable);
  const plat::testing::WindowSnapshot s = h.window(plain);
  EXPECT_EQ(s.className, kObjectWindowClass);
  EXPECT_EQ(s.text, "Plain");
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.exStyle & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES);
  EXPECT_EQ(s.style & (WS_POPUP | WS_THICKFRAME), DWORD(WS_POPUP));
  EXPECT_EQ(s.rect.left, 40);
  EXPECT_EQ(s.rect.top, 50);
  EXPECT_EQ(s.rect.right - s.rect.left, 80);
  EXPECT_EQ(h.window(sized).style & WS_THICKFRAME, DWORD(WS_THICKFRAME));
  EXPECT_EQ(shell::globals().currentDesktop->entries[0].window, plain);
  EXPECT_EQ(CreateObjectWindow("M3000001", 0), 0) << "only objects get object windows";
  EXPECT_EQ(CreateObjectWindow(idOf(plain), 7), 0) << "no such entry";
  EXPECT_EQ(shell::GetWindowType(plain), shell::kTypeObject);

  // Moves follow into the entry; destruction stores the rectangle and clears the handle.
  MoveWindow(plain, 60, 70, 80, 40, TRUE);
  EXPECT_EQ(shell::globals().currentDesktop->entries[0].rect.left, 60);
  DestroyWindow(plain);
  EXPECT_FALSE(shell::globals().currentDesktop->entries[0].window);
  EXPECT_EQ(shell::globals().currentDesktop->entries[0].rect.top, 70);
}

// Each event bit starts one task named by the caption, and the script reads that event.
TEST_F(ObjectWindowTest, EachEventBitStartsATaskNamedByTheCaption) {
  struct Case {
    uint16_t bit;
    const char* expected;
    void (*act)(plat::testing::Harness&, HWND);
  };
  const Case cases[] = {
      {kEventCreate, "ev 1", nullptr},
      {kEventDelete, "ev 2", [](plat::testing::Harness&, HWND w) { DestroyWindow(w); }},
      {kEventDisplay, "ev 3", nullptr},  // the first paint; its run repaints nothing
      {kEventSingleClick, "ev 4",
       [](plat::testing::Harness& h, HWND w) {
         h.click(w, {10, 10});
       }},
      {kEventDoubleClick, "ev 5",
       [](plat::testing::Harness& h, HWND w) {
         h.double_click(w, {10, 10});
       }},
      {kEventObjectDrop, "ev 7",
       [](plat::testing::Harness& h, HWND w) {
         h.drop_files(w, {"F:\\A.TXT"}, {5, 5});
         h.pump();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    broadcaster.audit.clear();
    std::vector<std::string> names;
    inProgram([&] {
      HWND w = place("Caption " + std::string(c.expected), kReportEvent, kLookText, c.bit);
      if (c.act) {
        EXPECT_EQ(script::TaskCount(), c.bit == kEventCreate ? 2 : 1) << "only the event starts a run";
        c.act(h, w);
      }
      names = taskNames();
      if (IsWindow(w)) DestroyWindow(w);
    });
    EXPECT_EQ(names, std::vector<std::string>{"Caption " + std::string(c.expected)});
    EXPECT_EQ(posted(), std::vector<std::string>{c.expected});
  }
}

TEST_F(ObjectWindowTest, FirstRunStoresTheTokenAndTheSecondReusesIt) {
  HWND w = place("Tok", "MSGPOST(3, 'old')", kLookText, 0);
  const std::string id = idOf(w);
  EXPECT_TRUE(tokenOf(id).empty());
  inProgram([&] { EXPECT_EQ(RunObjectScript(id), 1); });
  const std::vector<uint8_t> token = tokenOf(id);
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(sourceOf(id), "MSGPOST(3, 'old')") << "the source is stored as it was read";
  // A new source beside the old token: the second run starts the token, not the source.
  ObjectHeader header;
  ASSERT_EQ(GetObjectHeader(id, header), 1);
  ASSERT_EQ(SetObjectComponents(header, "MSGPOST(3, 'new')", token), 1);
  inProgram([&] { EXPECT_EQ(RunObjectScript(id), 1); });
  EXPECT_EQ(posted(), (std::vector<std::string>{"old", "old"}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ObjectWindowTest, CompileErrorShowsTheBoxAndStoresNoToken) {
  HWND w = place("Bad", "x = (", kLookText, 0);
  const std::string id = idOf(w);
  int first = -1, second = -1;
  inProgram([&] {
    first = RunObjectScript(id);
    second = RunObjectScript(id);
    EXPECT_EQ(script::TaskCount(), 1);
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0) << "the next run compiles again";
  EXPECT_TRUE(tokenOf(id).empty());
  ASSERT_EQ(boxes.size(), 4u) << "the error report and the compile box, twice";
  EXPECT_EQ(boxes[1].first, "Error While Compiling");
  EXPECT_EQ(boxes[1].second.rfind("(1) error E", 0), 0u) << boxes[1].second;
  EXPECT_EQ(RunObjectScript("X3000001"), 0) << "not an object ID";
  EXPECT_EQ(RunObjectScript("O3999999"), 0) << "no record, no report";
  EXPECT_EQ(boxes.size(), 4u);
}

// The pressed look while a run starts shows the border sunken: shadow along the top,
// highlight along the bottom (the 3-D border's inner edge all highlight); restoring it
// invalidates the border bands, which the next paint clears.
TEST_F(ObjectWindowTest, EventRunDrawsThePressedLookAndRestoresIt) {
  const shell::GlobalState& g = shell::globals();
  const COLORREF shadow = g.system.colour(shell::sysblock::kShadowPenColor);
  const COLORREF highlight = g.system.colour(shell::sysblock::kHighlightPenColor);
  ASSERT_NE(shadow, highlight);
  for (uint16_t border : {0, 0x80, 0x100, 0x200, 0x400}) {
    SCOPED_TRACE(border);
    HWND w = place("Press", "x = 1", kLookText | border, 0, 100, 100);
    RECT r;
    GetWindowRect(w, &r);
    (void)RunObjectAction(w, idOf(w), kLookText | border, 1);
    const int middle = (r.left + r.right) / 2;
    EXPECT_EQ(h.pixel(middle, r.top), shadow);
    EXPECT_EQ(h.pixel(middle, r.bottom - 1), highlight);
    if (border == 0x100) {
      EXPECT_EQ(h.pixel(r.left + 3, r.top + 3), highlight);
    }
    RECT invalid;
    EXPECT_TRUE(GetUpdateRect(w, &invalid, FALSE));
    h.pump();
    EXPECT_FALSE(GetUpdateRect(w, &invalid, FALSE));
    DestroyWindow(w);
  }
}

// A move inside the dead zone (twice the frame size each way) is a Single Click; beyond it
// the window moves and raises nothing. A non-moveable window keeps its place.
TEST_F(ObjectWindowTest, ClickAgainstDragMoveAtTheDeadZone) {
  const int zone = 2 * GetSystemMetrics(SM_CXFRAME);
  struct Case {
    uint16_t options;
    int dx;
    bool moves, clicks;
  };
  const Case cases[] = {
      {kOptionMoveable | kEventSingleClick, zone - 1, false, true},
      {kOptionMoveable | kEventSingleClick, zone, true, false},
      {kEventSingleClick, 40, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    broadcaster.audit.clear();
    RECT before{}, after{};
    inProgram([&] {
      HWND w = place("Drag", kReportEvent, kLookText, c.options, 200, 200);
      GetWindowRect(w, &before);
      h.drag_screen({220, 220}, {int16_t(220 + c.dx), 220});
      GetWindowRect(w, &after);
      if (!(c.options & kOptionMoveable)) {
        SetWindowPos(w, HWND(), 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT still;
        GetWindowRect(w, &still);
        EXPECT_EQ(still.left, before.left) << "a non-moveable window refuses every move";
      }
      DestroyWindow(w);
    });
    EXPECT_EQ(after.left - before.left, c.moves ? c.dx : 0);
    EXPECT_EQ(posted(), c.clicks ? std::vector<std::string>{"ev 4"} : std::vector<std::string>{});
  }
}

TEST_F(ObjectWindowTest, DroppedFilesInBothModesWithAQuoteInTheName) {
  HWND drop = place("Drop", "MSGPOST(3, GETDROPDATA())", kLookText, kEventObjectDrop);
  HWND plain = place("Plain", "x = 1", kLookText, 0, 300);
  inProgram([&] {
    h.drop_files(drop, {"F:\\IT'S.TXT", "F:\\B.TXT"}, {5, 5});
    h.pump();
    h.drop_files(drop, {"F:\\ONE.TXT"}, {5, 5});
    h.pump();
    h.drop_files(plain, {"F:\\IT'S.TXT", "F:\\B.TXT"}, {5, 5});
    h.pump();
    EXPECT_EQ(shell::SendDropText(drop, "ITEM"), 1) << "an item dropped where drops are taken";
  });
  EXPECT_TRUE(shell::TargetAcceptsDrops(drop));
  EXPECT_FALSE(shell::TargetAcceptsDrops(plain));
  EXPECT_EQ(posted(), (std::vector<std::string>{"F:\\IT'S.TXT;F:\\B.TXT;", "F:\\ONE.TXT", "ITEM"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Overwrite Existing Action?");
  const std::string expected = "corvrun(" + script::QuoteQscString("F:\\IT'S.TXT") + ")\r\ncorvrun(" +
                               script::QuoteQscString("F:\\B.TXT") + ")\r\n";
  EXPECT_EQ(sourceOf(idOf(plain)), expected);
  EXPECT_EQ(expected.find("'IT'S"), std::string::npos) << "the quote cannot end the literal";
}

TEST_F(ObjectWindowTest, ScriptLinesAppendWithCtrlAndReplaceAfterAsking) {
  HWND w = place("Lines", "a = 1", kLookText, 0);
  const std::string id = idOf(w);
  (void)tokenOf(id);
  inProgram([&] { EXPECT_EQ(RunObjectScript(id), 1); });
  ASSERT_FALSE(tokenOf(id).empty());
  EXPECT_EQ(shell::SendDropScript(w, MK_CONTROL, "b = 2"), 1);
  EXPECT_EQ(sourceOf(id), "a = 1\r\nb = 2") << "CR LF inserted before the appended text";
  EXPECT_TRUE(tokenOf(id).empty()) << "an append drops the token";
  EXPECT_EQ(shell::SendDropScript(w, MK_CONTROL, "c = 3\r\n"), 1);
  EXPECT_EQ(shell::SendDropScript(w, MK_CONTROL, "d = 4"), 1);
  EXPECT_EQ(sourceOf(id), "a = 1\r\nb = 2\r\nc = 3\r\nd = 4") << "no second CR LF";
  EXPECT_TRUE(boxes.empty());

  EXPECT_EQ(shell::SendDropScript(w, 0, "z = 9"), 1);
  EXPECT_EQ(sourceOf(id), "z = 9");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Overwrite Existing Action?");

  // A source that would pass 65,535 bytes is refused and the object stays as it was.
  const std::string big(objfmt::kMaxRecordSize - objfmt::kHeaderSize - 5, 'x');
  EXPECT_EQ(shell::SendDropScript(w, MK_CONTROL, big.c_str()), 0);
  EXPECT_EQ(sourceOf(id), "z = 9");
  EXPECT_EQ(boxes.size(), 2u) << "reported";

  boxAnswer = IDCANCEL;
  EXPECT_EQ(shell::SendDropScript(w, 0, "y = 8"), 0);
  EXPECT_EQ(sourceOf(id), "z = 9");
}

TEST_F(ObjectWindowTest, PublicObjectWithoutRightsIsNotChanged) {
  grant(512);
  HWND w = place("Pub", "a = 1", kLookText, 0, 100, 100, '2');
  grant(0);
  EXPECT_EQ(shell::SendDropScript(w, MK_CONTROL, "b = 2"), 0);
  EXPECT_EQ(sourceOf(idOf(w)), "a = 1");
  ASSERT_EQ(boxes.size(), 1u) << "the refusal is reported, no question asked";
  // Its token is still kept: a compiled token changes nothing the user edits.
  inProgram([&] { EXPECT_EQ(RunObjectScript(idOf(w)), 1); });
  EXPECT_FALSE(tokenOf(idOf(w)).empty());
}

TEST_F(ObjectWindowTest, LookChangesResizeAndImageDropsDecideByExtension) {
  HWND w = place("Look", "x = 1", kLookText | kBorderPlain, 0, 30, 30);
  shell::DesktopEntry& entry = shell::globals().currentDesktop->entries[0];
  struct Case {
    WPARAM command;
    uint16_t look;
    ObjectSize size;
  };
  const Case cases[] = {
      {1103, kLookStandardButton, GetObjectDefSize(kLookStandardButton)},
      {1104, kLookEnhancedButton, GetObjectDefSize(kLookEnhancedButton)},
      {1102, kLookTextIcon, GetObjectDefSize(kLookTextIcon)},
      {1106,
       kLookGraphics,
       {GetObjectDefSize(kLookGraphics).width + 6, GetObjectDefSize(kLookGraphics).height + 6}},
      {1101, kLookText, GetObjectDefSize(kLookText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SendMessage(w, WM_COMMAND, c.command, 0);
    h.pump();
    EXPECT_EQ(entry.style, c.look | kBorderPlain);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right - r.left, c.size.width);
    EXPECT_EQ(r.bottom - r.top, c.size.height);
  }
  // Graphics of a picture the image library reads: the picture's size and the border's.
  ASSERT_EQ(shell::InitImageCache(1), 1);
  ASSERT_TRUE(h.write_file("F:\\PIC.BMP", testing::BmpFile(10, 7)));
  entry.picture = "F:\\PIC.BMP";
  SendMessage(w, WM_COMMAND, 1106, 0);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 16);
  EXPECT_EQ(r.bottom - r.top, 13);
  EXPECT_NE(entry.pictureHandle, 0);
  (void)shell::InitImageCache(0);
  entry.pictureHandle = 0;
  SendMessage(w, WM_COMMAND, 1101, 0);

  // Image drops: the extension decides, not "BMP" elsewhere in the path.
  shell::SendDropImage(w, "F:\\BMP\\PICTURE.ICO");
  EXPECT_EQ(entry.style & 0x3F, kLookTextIcon) << "an icon on a Text object";
  EXPECT_EQ(entry.picture, "F:\\BMP\\PICTURE.ICO");
  shell::SendDropImage(w, "F:\\PICS\\SCENE.Bmp");
  EXPECT_EQ(entry.style & 0x3F, kLookGraphics);
  shell::SendDropImage(w, "F:\\PICS\\ICON.ICO");
  EXPECT_EQ(entry.style & 0x3F, kLookEnhancedButton) << "an icon on a Graphics object";
  shell::SendDropColour(w, "255");
  EXPECT_EQ(entry.background, 255u);
  EXPECT_TRUE(entry.brush);
  DeleteObject(entry.brush);
  entry.brush = HBRUSH();
}

TEST_F(ObjectWindowTest, RemoveAndDuplicateBroadcastOneLineEach) {
  grant(512 | 1024);
  shell::globals().currentDesktop->id = "D1000001";
  HWND priv = place("Mine", "x = 1", kLookText, 0, 10, 20);
  HWND pub = place("Ours", "x = 1", kLookText, 0, 200, 20, '2');
  const std::string privId = idOf(priv), pubId = idOf(pub);

  SendMessage(priv, WM_COMMAND, shell::IDM_DUPLICATE, 0);
  SendMessage(pub, WM_COMMAND, shell::IDM_DUPLICATE, 0);
  auto& entries = shell::globals().currentDesktop->entries;
  ASSERT_EQ(entries.size(), 4u);
  const std::string copy1 = entries[2].id, copy2 = entries[3].id;
  EXPECT_NE(copy1, privId);
  EXPECT_EQ(copy2.substr(0, 2), "O2") << "the copy keeps its scope";
  EXPECT_TRUE(IsWindow(entries[2].window));
  EXPECT_EQ(entries[2].rect.top, 60) << "moved down by its own height";
  EXPECT_EQ(broadcaster.broadcasts,
            (std::vector<std::string>{"_deskAddObject('D1000001', '" + copy1 + "', 10, 60)",
                                      "_deskAddObject('D1000001', '" + copy2 + "', 200, 60)"}));

  broadcaster.broadcasts.clear();
  SendMessage(priv, WM_COMMAND, shell::IDM_REMOVEOBJECT, 0);
  EXPECT_FALSE(IsWindow(priv));
  EXPECT_TRUE(entries[0].isFree());
  // The desktop display then writes the shared desktop and tells the users to refresh it.
  EXPECT_EQ(broadcaster.broadcasts,
            (std::vector<std::string>{"deskRemoveObject('D1000001', '" + privId + "')",
                                      "UpdateResource('D1000001')"}));

  // Without the right to change the shared desktop nothing is removed or sent.
  broadcaster.broadcasts.clear();
  grant(512);
  SendMessage(pub, WM_COMMAND, shell::IDM_REMOVEOBJECT, 0);
  EXPECT_TRUE(IsWindow(pub));
  EXPECT_TRUE(broadcaster.broadcasts.empty());
  EXPECT_FALSE(boxes.empty());
}

// A minimised (Windows Icon) object raises Single Click on every button-down and Double
// Click without being restored; with no event bits clicks start nothing.
TEST_F(ObjectWindowTest, MinimisedObjectClicksWithoutRestoring) {
  size_t downCount = 0;
  inProgram([&] {
    HWND icon = place("Icon", kReportEvent, kLookWindowsIcon,
                      kOptionMoveable | kEventSingleClick | kEventDoubleClick, 300, 300);
    HWND quiet = place("Quiet", kReportEvent, kLookText, kOptionMoveable, 500, 300);
    ASSERT_TRUE(IsIconic(icon));
    RECT r;
    GetWindowRect(icon, &r);
    EXPECT_EQ(r.left, 300) << "minimised at its own place";
    auto& downs = h.spy(icon, [](UINT m) { return m == WM_LBUTTONDOWN; });
    h.click(icon, {5, 5});
    h.double_click(icon, {5, 5});
    h.click(quiet, {5, 5});
    h.double_click(quiet, {5, 5});
    EXPECT_TRUE(IsIconic(icon));
    downCount = downs.events().size();
  });
  std::vector<std::string> lines = posted();
  ASSERT_GE(downCount, 1u);
  const auto clicks = std::count(lines.begin(), lines.end(), "ev 4");
  EXPECT_EQ(size_t(clicks), downCount) << "every button-down that reaches the icon";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ev 5"), 1);
  EXPECT_EQ(lines.size(), downCount + 1) << "nothing from the object without event bits";
}

// Properties first writes the entry's state into the stored record (a public object only
// with the right to change it).
TEST_F(ObjectWindowTest, PropertiesStoresTheEntryStateFirst) {
  grant(512);
  HWND mine = place("Mine", "x = 1", kLookText, kOptionMoveable, 10, 10);
  HWND pub = place("Ours", "x = 1", kLookText, kOptionMoveable, 200, 10, '2');
  auto& entries = shell::globals().currentDesktop->entries;
  for (shell::DesktopEntry& entry : entries) {
    entry.caption = "Renamed";
    entry.picture = "F:\\PIC.ICO";
    entry.background = 0x123456;
  }
  MoveWindow(mine, 30, 40, 80, 40, TRUE);
  SendMessage(mine, WM_COMMAND, 1104, 0);
  SendMessage(mine, WM_COMMAND, shell::IDM_POPUPPROPERTIES, 0);
  ObjectHeader header;
  ASSERT_EQ(GetObjectHeader(idOf(mine), header), 1);
  EXPECT_EQ(header.text(), "Renamed");
  EXPECT_EQ(header.iconFile(), "F:\\PIC.ICO");
  EXPECT_EQ(header.style(), kLookEnhancedButton);
  EXPECT_EQ(header.backColour(), 0x123456u);
  EXPECT_EQ(header.rect().left, 30);
  EXPECT_EQ(header.rect().right - header.rect().left, GetObjectDefSize(kLookEnhancedButton).width);
  EXPECT_EQ(sourceOf(idOf(mine)), "x = 1") << "the source rides along";

  grant(0);
  SendMessage(pub, WM_COMMAND, shell::IDM_POPUPPROPERTIES, 0);
  ASSERT_EQ(GetObjectHeader(idOf(pub), header), 1);
  EXPECT_EQ(header.text(), "Ours");
  EXPECT_EQ(boxes.size(), 1u) << "the refusal is reported";
}

// Objects whose events all start before any script runs: each script reads the event, the
// window and the drop text its own run was started for.
TEST_F(ObjectWindowTest, ManyObjectsStartedAtOnceEachReadTheirOwnEvent) {
  inProgram([&] {
    for (int i = 0; i < 3; ++i)
      place("C" + std::to_string(i), kReportEvent, kLookText, kEventCreate, 10 + 90 * i);
    HWND click = place("K", kReportEvent, kLookText, kEventSingleClick, 400);
    HWND twice = place("D", kReportEvent, kLookText, kEventDoubleClick, 500);
    HWND drop = place("P", "MSGPOST(3, 'ev ' + ALLTRIM(STR(GETOBJEVENT())) + ' ' + GETDROPDATA())", kLookText,
                      kEventObjectDrop, 600);
    h.click(click, {5, 5});
    h.drop_files(drop, {"F:\\FIRST.TXT"}, {5, 5});
    h.pump();
    h.double_click(twice, {5, 5});
    h.drop_files(drop, {"F:\\SECOND.TXT"}, {5, 5});
    h.pump();
    EXPECT_EQ(script::TaskCount(), 8);
  });
  EXPECT_EQ(posted(), (std::vector<std::string>{"ev 1", "ev 1", "ev 1", "ev 4", "ev 7 F:\\FIRST.TXT", "ev 5",
                                                "ev 7 F:\\SECOND.TXT"}));
}

}  // namespace
}  // namespace corvane::menus
