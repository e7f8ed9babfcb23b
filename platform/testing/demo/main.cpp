// corvane-demo: runs the demonstration windows on the screen back end chosen at start-up
// (SDL2 when there is a display, else headless). --png FILE runs headless, writes the
// screen and exits; --fullscreen fills the display. Closing the window ends the program.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend/headless/headless.h"
#include "platform/backend/select/select.h"
#include "platform/host/host.h"
#include "platform/testing/demo/demo.h"
#include "platform/user/wm_testing.h"

using namespace w16;

int main(int argc, char** argv) {
  std::string png;
  bool fullscreen = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--png") && i + 1 < argc) png = argv[++i];
    if (!std::strcmp(argv[i], "--fullscreen")) fullscreen = true;
  }
  const host::HostConfig& hc = host::activeConfig();
  std::string why;
  auto screen = backend::openBackend(hc.screenWidth, hc.screenHeight,
                                     png.empty() ? backend::Choice::Auto : backend::Choice::Headless, fullscreen, &why);
  if (!why.empty()) std::fprintf(stderr, "%s: running headless\n", why.c_str());
  backend::install(screen->backend());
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
  backend::uninstall();
  return 0;
}
