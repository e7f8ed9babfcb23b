// corvane-demo: runs the demonstration windows on the screen back end chosen at start-up
// (SDL2 when there is a display, else headless). --png FILE runs headless, writes the
// screen and exits; --fullscreen fills the display; --metric-fonts keeps the pinned test
// font on the real screen (FreeType otherwise, as a new machine's host file asks).
// Closing the window ends the program.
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

int main(int argc, char** argv) {
  std::string png;
  bool fullscreen = false;
  host::FontMode fonts = host::FontMode::Host;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--png") && i + 1 < argc) png = argv[++i];
    if (!std::strcmp(argv[i], "--fullscreen")) fullscreen = true;
    if (!std::strcmp(argv[i], "--metric-fonts")) fonts = host::FontMode::Metric;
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
