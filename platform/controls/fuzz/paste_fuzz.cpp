// Fuzz target of pasting host clipboard text (outside bytes) into edits: any bytes paste,
// undo and cut without a crash, and a single-line edit never holds a line end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.h"
#include "platform/backend/headless/headless.h"
#include "win16/controls.h"

using namespace w16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static base::ScopedVirtualClock clock;
  static auto screen = std::make_unique<backend::headless::Headless>(320, 200, &clock.clock());
  static const bool installed = [] {
    backend::install(screen->backend());
    w16x::InstallControlClasses();
    return true;
  }();
  (void)installed;
  screen->setText(std::string(reinterpret_cast<const char*>(data), size));
  for (DWORD style : {DWORD(0), DWORD(ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL)}) {
    HWND edit = CreateWindow("EDIT", "x", WS_VISIBLE | WS_POPUP | style, 0, 0, 120, 60, HWND(), HMENU(),
                             HINSTANCE(), nullptr);
    if (!edit) return 0;
    SendMessage(edit, WM_PASTE, 0, 0);
    char text[64];
    GetWindowText(edit, text, sizeof text);
    if (!(style & ES_MULTILINE))
      for (const char* p = text; *p; ++p)
        if (*p == '\r' || *p == '\n') __builtin_trap();
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    SendMessage(edit, WM_CUT, 0, 0);
    SendMessage(edit, EM_UNDO, 0, 0);
    SendMessage(edit, WM_VSCROLL, SB_BOTTOM, 0);
    DestroyWindow(edit);
  }
  w16x::ResetClipboard();
  return 0;
}
