// The window hook library's services in their least form: the desktop window is not
// subclassed yet; the shell's window-type message and primary window are remembered.
#pragma once

#include <cstdint>

#include "shell/services.h"

namespace hookdll {

class LeastHookServices : public shell::HookServices {
 public:
  void SETWM_GETWINDOWTYPE(uint16_t message) override { message_ = message; }
  int SUBCLASSDESKTOPWINDOW(w16::HWND window, int flag) override {
    primary_ = flag ? window : w16::HWND();
    return 1;
  }

 private:
  uint16_t message_ = 0;
  w16::HWND primary_;
};

}  // namespace hookdll
