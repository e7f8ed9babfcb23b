// File management's services in their least form: nothing to start or close yet, no
// home-control port, and a GFX class that draws nothing of its own.
#pragma once

#include "shell/services.h"
#include "win16/user.h"

namespace files {

class LeastFileServices : public shell::FileServices {
 public:
  int fmInit() override { return 1; }
  void fmExit() override {}
  void FileStatusInit(int) override {}
  int SWINIT(const char*) override { return -1; }
  void SWCLOSE() override {}
  void CloseFmWindows() override {}
  void CloseGfxWindows() override {}
  w16::WNDPROC GFXCLASSPROC() override { return w16::DefWindowProc; }
};

}  // namespace files
