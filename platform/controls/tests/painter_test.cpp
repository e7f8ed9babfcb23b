// The bevel painter: push buttons draw their raised and pressed edges from the display's
// colour roles.
#include "platform/controls/tests/fixture.h"

namespace ctltest {
namespace {

TEST_F(ControlTest, PushButtonEdgesComeFromTheColourRolesAndSinkWhenPressed) {
  HWND b = make("BUTTON", "", BS_PUSHBUTTON, 1, 40, 20);
  auto edges = [&]() {
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);
    gdi::Surface s = h.capture(b, true);
    // Inside the one-pixel frame: the top-left and bottom-right edge pixels, and the face.
    return std::vector<uint32_t>{s.at(0, 0) & 0xFFFFFF, s.at(1, 1) & 0xFFFFFF, s.at(38, 18) & 0xFFFFFF,
                                 s.at(20, 10) & 0xFFFFFF};
  };
  uint32_t frame = GetSysColor(COLOR_WINDOWFRAME), light = GetSysColor(COLOR_BTNHIGHLIGHT),
           shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE);
  auto rgb = [](uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };  // COLORREF to pixel
  EXPECT_EQ(edges(), (std::vector<uint32_t>{rgb(frame), rgb(light), rgb(shadow), rgb(face)}));
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(edges(), (std::vector<uint32_t>{rgb(frame), rgb(shadow), rgb(face), rgb(face)}));
}

}  // namespace
}  // namespace ctltest
