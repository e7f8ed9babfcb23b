// Shared set-up of the dialog tests: a harness, the tests' template bundle bound to an
// instance, an owner window and a dialog procedure that records what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/res/res.h"
#include "platform/testing/harness.h"
#include "win16/dialogs.h"

base::ConstBytes dlgTestBundle();

namespace dlgtest {

using namespace w16;

inline const HINSTANCE kInstance(0x7E01);

struct Recorded {
  HWND hwnd;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// What the recording procedure saw, and what it answers to WM_INITDIALOG.
struct ProcLog {
  std::vector<Recorded> seen;
  BOOL initResult = TRUE;
  std::function<void(HWND)> onInit;
  std::function<BOOL(HWND, WPARAM)> onCommand;  // null: IDOK and IDCANCEL end the dialog
  // Ids of the WM_COMMANDs with notification code 0 (clicks, Enter, Esc; not EN_ or LBN_ codes).
  std::vector<int> commands() const {
    std::vector<int> out;
    for (const Recorded& r : seen)
      if (r.msg == WM_COMMAND && HIWORD(r.lParam) == 0) out.push_back(r.wParam);
    return out;
  }
};

inline ProcLog& procLog() {
  static ProcLog log;
  return log;
}

inline BOOL recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProcLog& log = procLog();
  log.seen.push_back(Recorded{hwnd, msg, wParam, lParam});
  if (msg == WM_INITDIALOG) {
    if (log.onInit) log.onInit(hwnd);
    return log.initResult;
  }
  if (msg == WM_COMMAND) {
    if (log.onCommand) return log.onCommand(hwnd, wParam);
    if (wParam == IDOK || wParam == IDCANCEL) {
      EndDialog(hwnd, wParam);
      return TRUE;
    }
  }
  return FALSE;
}

inline LRESULT ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    procLog() = ProcLog{};
    EXPECT_TRUE(res::bindBundle(kInstance, dlgTestBundle()).ok());
    WNDCLASS wc;
    wc.lpfnWndProc = ownerProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = "TestOwner";
    RegisterClass(&wc);
  }
  ~DialogTest() override { res::unbindBundle(kInstance); }

  HWND makeOwner() {
    HWND owner = CreateWindow("TestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, HWND(),
                              HMENU(), kInstance, nullptr);
    EXPECT_TRUE(owner);
    return owner;
  }

  plat::testing::Harness h;
};

}  // namespace dlgtest
