// corvane-demo: runs the demonstration windows on the screen back end chosen at start-up
// (SDL2 when there is a display, else headless). Closing the window ends the program.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend/headless/headless.h"
#include "platform/backend/select/select.h"
#include "platform/gdi/fonts.h"
#include "platform/host/host.h"
#include "platform/testing/demo/demo.h"
#include "platform/user/wm_testing.h"

using namespace w16;

namespace {

constexpr char kUsage[] =
    "usage: corvane-demo [--png FILE] [--fullscreen] [--metric-fonts]\n"
    "  --png FILE      draw the demonstration headless into FILE (PNG) and exit\n"
    "  --fullscreen    fill the display\n"
    "  --metric-fonts  draw text with the pinned test font instead of the host's fonts\n"
    "  --help          print this text\n"
    "On the screen: the menu bar, a right click for the popup menu, File > Dialog... for a\n"
    "dialog with a combo box and a scroll bar; drag the caption or the frame to move or size.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string png;
  bool fullscreen = false;
  host::FontMode fonts = host::FontMode::Host;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
      png = argv[++i];
    } else if (!std::strcmp(argv[i], "--fullscreen")) {
      fullscreen = true;
    } else if (!std::strcmp(argv[i], "--metric-fonts")) {
      fonts = host::FontMode::Metric;
    } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "corvane-demo: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  const host::HostConfig& hc = host::activeConfig();
  if (std::string error = gdi::setFaceAliases(hc.fontAliases); !error.empty())
    std::fprintf(stderr, "%s: %s\n", hc.file.c_str(), error.c_str());
  std::string why;
  auto screen = backend::openBackend(hc.screenWidth, hc.screenHeight,
                                     png.empty() ? backend::Choice::Auto : backend::Choice::Headless,
                                     fullscreen, &why, fonts == host::FontMode::Host);
  if (!why.empty())
    std::fprintf(stderr, "%s%s\n", why.c_str(), screen->headless() ? ": running headless" : "");
  if (screen->headless() && png.empty()) {  // nothing to show and nothing to write
    std::fprintf(stderr, "%s\n", backend::headlessHint());
    return 1;
  }
  backend::install(screen->backend());
  gdi::setFontProvider(screen->fonts());
  demo::Windows w = demo::open();
  MSG m;
  if (screen->headless()) {
    while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
    const gdi::Surface& s = user::screen();
    if (!png.empty() && !backend::headless::savePng(s.pixels.data(), s.width, s.height, png)) return 1;
    demo::close(w);
    return 0;
  }
  while (GetMessage(&m, HWND(), 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    if (!IsWindow(w.main)) PostQuitMessage(0);
  }
  if (IsWindow(w.main)) demo::close(w);
  gdi::setFontProvider(nullptr);
  backend::uninstall();
  return 0;
}
