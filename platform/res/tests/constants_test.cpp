// The fixed numbers that stored files, scripts and callers rely on: each one as the C++
// surface spells it and as the resource compiler reads the same text, since both come from
// one constant table; and the template rules that keep the style words templates are stored with.
#include "win16/constants.h"

#include <gtest/gtest.h>

#include "platform/res/rcc/rcc.h"

using namespace w16;

namespace {

// The style word of a dialog whose STYLE is `expression`, as the compiler reads it.
long compiledStyle(const std::string& expression) {
  auto r = rcc::compile("d DIALOG 0, 0, 10, 10 STYLE " + expression + " BEGIN END", "n.rc",
                        [](const std::string&) { return std::nullopt; });
  if (!r || r->items.size() != 1) return -1;
  auto d = res::decodeDialog(r->items[0].data);
  return d ? long(d->style) : -1;
}

TEST(FixedNumbers, SurfaceAndCompilerAgreeWithEveryFixedNumber) {
  struct Row {
    const char* text;  // the expression, in the spelling callers use (valid C++ and .rc alike)
    long value;        // as the C++ surface computes it
    long expected;     // the fixed number stored files and callers rely on
  };
#define ROW(expression, number) \
  { #expression, long(expression), long(number) }
  const Row rows[] = {
      ROW(WM_KEYDOWN, 0x0100),
      ROW(WM_KEYFIRST, 0x0100),
      ROW(WM_KEYLAST, 0x0108),
      ROW(WM_MOUSEMOVE, 0x0200),
      ROW(WM_MOUSEFIRST, 0x0200),
      ROW(WM_MBUTTONDBLCLK, 0x0209),
      ROW(WM_MOUSELAST, 0x0209),
      ROW(WM_USER, 0x0400),
      ROW(WM_USER + 109, 1133),
      // Style words of templates, windows and script-built controls.
      ROW(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0x90C00000),
      ROW(WS_POPUP | WS_CAPTION | WS_SYSMENU, 0x80C80000),
      ROW(WS_POPUP | WS_BORDER | DS_SETFONT, 0x80800040),  // POPUP_COMMENT less its bit 3 (below)
      ROW(WS_VISIBLE | WS_TABSTOP, 0x10010000),
      ROW(WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
          0x10210141),
      ROW(WS_VISIBLE | ES_AUTOHSCROLL, 0x10000080),
      ROW(ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 0x844),
      ROW(CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0x300B),
      ROW(CS_BYTEALIGNCLIENT | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0x100B),
      ROW(WPF_SETMINPOSITION, 1),
      ROW(MF_GRAYED, 1),
      ROW(MF_CHECKED, 8),
      ROW(MF_MENUBARBREAK, 0x20),
      ROW(MF_SEPARATOR, 0x800),
      ROW(VK_PRINT, 0x2A),
      ROW(VK_MULTIPLY, 0x6A),
      ROW(MK_CONTROL, 8),
      ROW(SND_ASYNC | SND_NODEFAULT, 3),
      ROW(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE, 0x0010010C),
      ROW(PD_PRINTSETUP, 0x40),
      ROW(NEWFRAME, 1),
      ROW(STARTDOC, 10),
      ROW(ENDDOC, 11),
      ROW(NFY_STARTTASK, 4),
      ROW(NFY_EXITTASK, 5),
      // Drawing values scripts and stored records pass.
      ROW(DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK, 0x450),
      ROW(DT_SINGLELINE | DT_VCENTER | DT_CENTER, 0x25),
      ROW(DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER, 0x51),
      ROW(SRCCOPY, 0x00CC0020),
      ROW(PATCOPY, 0x00F00021),
  };
#undef ROW
  for (const Row& r : rows) {
    EXPECT_EQ(r.value, r.expected) << r.text;
    EXPECT_EQ(compiledStyle(r.text), r.expected) << r.text << " read by the resource compiler";
  }
  // Commands from menus above 0xEFFF arrive as system commands.
  for (UINT sc : {SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, SC_KEYMENU, SC_RESTORE, SC_TASKLIST})
    EXPECT_GT(sc, 0xEFFFu) << sc;
}

TEST(FixedNumbers, TemplatesKeepTheirStoredStyleWords) {
  // POPUP_COMMENT (a font, no caption) and MSGDLG (an empty caption, no font) with its read-only
  // edit 268: the stored words carry DS_SETFONT exactly when the template has a font.
  const char* source =
      "POPUP_COMMENT DIALOG 5, 5, 150, 90\nSTYLE 0x80800048\nFONT 8, \"MS Sans Serif\"\nBEGIN\nEND\n"
      "MSGDLG DIALOG 60, 47, 202, 122\nSTYLE 0x90C00000\nCAPTION \"\"\nBEGIN\n"
      "  CONTROL \"\", 268, \"EDIT\", ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_CHILD | WS_VISIBLE, "
      "15, 15, 132, 90\nEND\n";
  auto r = rcc::compile(source, "t.rc", [](const std::string&) { return std::nullopt; });
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->items.size(), 2u);
  auto popup = res::decodeDialog(r->items[0].data);  // in source order
  auto msgdlg = res::decodeDialog(r->items[1].data);
  ASSERT_TRUE(msgdlg.ok() && popup.ok());
  EXPECT_EQ(popup->style, 0x80800048u);
  EXPECT_EQ(popup->style & WS_VISIBLE, 0u) << "not visible until the first text";
  EXPECT_EQ(msgdlg->style, 0x90C00000u);
  ASSERT_EQ(msgdlg->controls.size(), 1u);
  EXPECT_EQ(msgdlg->controls[0].style & 0xFFFF, 0x844u);
  EXPECT_EQ(msgdlg->controls[0].style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
}

}  // namespace
