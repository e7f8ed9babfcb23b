// Script built-ins of the message box, popup, audit and help helpers. Window handles
// arrive as script integers and are checked by the window manager like any handle.
#include "shell/frame_builtins.h"

#include "shell/msgbox.h"
#include "shell/report.h"

namespace shell {

namespace {

using w16::HWND;

HWND windowOf(int16_t value) {
  return HWND(static_cast<uint16_t>(value));
}

int16_t msgDlg(int16_t owner, int16_t style, const char* title, const char* text) {
  return static_cast<int16_t>(MSGDLG(windowOf(owner), style, title, text));
}
int16_t msgPopup(int16_t flag, const char* text) {
  return static_cast<int16_t>(MSGPOPUP(flag, text));
}
int16_t msgDelay(int16_t milliseconds, const char* text) {
  return static_cast<int16_t>(MSGDELAY(milliseconds, text));
}
int16_t msgPost(int16_t category, const char* text) {
  return static_cast<int16_t>(MSGPOST(category, text));
}
int16_t help(const char* topic) {
  return static_cast<int16_t>(HELP(topic));
}
int32_t selectColor(int16_t owner, int32_t colour) {
  return static_cast<int32_t>(SELECTCOLOR(windowOf(owner), static_cast<w16::COLORREF>(colour)));
}

constexpr script::BuiltinRow kRows[] = {
    {"MSGDLG", "IIICC", script::Routine<msgDlg>},   {"MSGPOPUP", "IIC", script::Routine<msgPopup>},
    {"MSGDELAY", "IIC", script::Routine<msgDelay>}, {"MSGPOST", "IIC", script::Routine<msgPost>},
    {"HELP", "IC", script::Routine<help>},          {"SELECTCOLOR", "LIL", script::Routine<selectColor>},
};

}  // namespace

std::span<const script::BuiltinRow> FrameBuiltinTable() {
  return kRows;
}

int RegisterFrameBuiltins(script::Engine& engine) {
  return script::RegisterBuiltinTable(engine, kRows);
}

}  // namespace shell
