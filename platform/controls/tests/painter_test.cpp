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
    // The corner pixel (left out: the parent's background shows), the frame beside it, the
    // top-left edge, both lines of the bottom-right shadow, and the face.
    return std::vector<uint32_t>{s.at(0, 0) & 0xFFFFFF,   s.at(1, 0) & 0xFFFFFF,   s.at(1, 1) & 0xFFFFFF,
                                 s.at(38, 18) & 0xFFFFFF, s.at(37, 10) & 0xFFFFFF, s.at(20, 10) & 0xFFFFFF};
  };
  uint32_t frame = GetSysColor(COLOR_WINDOWFRAME), light = GetSysColor(COLOR_BTNHIGHLIGHT),
           shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE);
  uint32_t background = 0xFFFFFF;  // the host's WM_CTLCOLOR answer (DefWindowProc: white)
  auto rgb = [](uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };  // COLORREF to pixel
  EXPECT_EQ(edges(),
            (std::vector<uint32_t>{background, rgb(frame), rgb(light), rgb(shadow), rgb(shadow), rgb(face)}));
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(edges(),
            (std::vector<uint32_t>{background, rgb(frame), rgb(shadow), rgb(face), rgb(face), rgb(face)}));
}

}  // namespace
}  // namespace ctltest
