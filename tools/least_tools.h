// The script tools' services in their least form: no editor, text windows, evaluator or
// script dialogs yet, and a DLG class that draws nothing of its own.
#pragma once

#include "shell/services.h"
#include "win16/user.h"

namespace tools {

class LeastToolServices : public shell::ToolServices {
 public:
  void InitScriptEditor(int) override {}
  void RegisterTextWindowClass(w16::HINSTANCE) override {}
  void UnregisterTextWindowClass(w16::HINSTANCE) override {}
  void EVALCLOSEWINDOW() override {}
  void DestroyScriptDialogs() override {}
  w16::WNDPROC DLGCLASSPROC() override { return w16::DefWindowProc; }
};

}  // namespace tools
