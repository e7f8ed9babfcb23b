// corvane-demo: runs the demonstration windows on the SDL back end (or headless with
// --png FILE, which writes the screen and exits). Closing the window ends the program.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl_backend.h"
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
  const int width = 1024, height = 768;
  std::unique_ptr<backend::sdl::SdlBackend> sdl;
  std::unique_ptr<backend::headless::Headless> headless;
  std::string error;
  if (png.empty()) sdl = backend::sdl::SdlBackend::open(width, height, fullscreen, &error);
  if (sdl) {
    backend::install(sdl->backend());
  } else {
    if (png.empty()) std::fprintf(stderr, "no display (%s): running headless\n", error.c_str());
    headless = std::make_unique<backend::headless::Headless>(width, height, nullptr);
    backend::install(headless->backend());
  }
  demo::Windows w = demo::open();
  MSG m;
  if (headless) {
    while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) DispatchMessage(&m);
    if (!png.empty() && !backend::headless::savePng(user::screen().pixels.data(), width, height, png)) return 1;
    demo::close(w);
    return 0;
  }
  while (GetMessage(&m, HWND(), 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    if (!IsWindow(w.main)) PostQuitMessage(0);
  }
  if (IsWindow(w.main)) demo::close(w);
  return 0;
}
