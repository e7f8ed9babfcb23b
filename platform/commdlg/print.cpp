// The print dialog: the default printer of the host file and the number of copies. There is
// no printer DC yet, so PD_RETURNDC gives none; the two global-memory blocks it hands out
// (device mode and device names) belong to the caller, who frees them.
#include <cstring>

#include "platform/commdlg/commdlg_internal.h"
#include "platform/commdlg/ids.h"
#include "platform/host/host.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;

namespace {

std::string defaultPrinter() {
  const auto& printers = host::activeConfig().printers;
  return printers.empty() ? "(no printer)" : printers.front().first;
}

struct PrintDialog {
  PRINTDLG* pd = nullptr;
  UINT copies = 1;
};

BOOL printDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    commdlg::internal::keepState(dlg, lParam);
    auto* d = reinterpret_cast<PrintDialog*>(lParam);
    SetDlgItemText(dlg, ID_PRINT_PRINTER, defaultPrinter().c_str());
    SetDlgItemInt(dlg, ID_PRINT_COPIES, d->copies, FALSE);
    if (d->pd->Flags & PD_HIDEPRINTTOFILE) ShowWindow(GetDlgItem(dlg, ID_PRINT_TOFILE), SW_HIDE);
    return TRUE;
  }
  auto* d = commdlg::internal::stateOf<PrintDialog>(dlg);
  if (!d) return FALSE;
  if (msg == WM_DESTROY) {
    RemoveProp(dlg, "CommdlgState");
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) {
    BOOL ok = FALSE;
    UINT copies = GetDlgItemInt(dlg, ID_PRINT_COPIES, &ok, FALSE);
    if (!ok || copies == 0) {
      MessageBox(dlg, "The number of copies must be 1 or more.", "Print", MB_OK | MB_ICONEXCLAMATION);
      return TRUE;
    }
    d->copies = copies;
    EndDialog(dlg, 1);
    return TRUE;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

// The device-names block: three offsets, a default flag, then driver, device and port.
HGLOBAL deviceNames(const std::string& device) {
  std::string driver = "CORVPRN", port = "LPT1:";
  size_t size = 8 + driver.size() + 1 + device.size() + 1 + port.size() + 1;
  HGLOBAL block = GlobalAlloc(GHND, DWORD(size));
  auto* p = static_cast<char*>(GlobalLock(block));
  if (!p) return block;
  auto put16 = [&](size_t at, size_t v) {
    p[at] = char(v & 0xFF);
    p[at + 1] = char(v >> 8);
  };
  size_t at = 8;
  put16(0, at);
  std::memcpy(p + at, driver.c_str(), driver.size() + 1);
  at += driver.size() + 1;
  put16(2, at);
  std::memcpy(p + at, device.c_str(), device.size() + 1);
  at += device.size() + 1;
  put16(4, at);
  std::memcpy(p + at, port.c_str(), port.size() + 1);
  put16(6, 1);  // the default printer
  GlobalUnlock(block);
  return block;
}

}  // namespace

namespace w16 {

BOOL PrintDlg(PRINTDLG* pd) {
  if (!pd || pd->lStructSize < 52) {
    commdlg::internal::setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  PrintDialog d;
  d.pd = pd;
  d.copies = pd->nCopies ? pd->nCopies : 1;
  bool ok;
  if (const auto& answer = commdlg::internal::answerers().printDialog) {
    ok = answer(*pd);
  } else {
    int result = commdlg::internal::runDialog("COMMDLG_PRINT", pd->hwndOwner, printDialogProc, &d);
    if (result < 0) {
      commdlg::internal::setError(CDERR_INITIALIZATION);
      return FALSE;
    }
    ok = result > 0;
  }
  commdlg::internal::setError(0);
  if (!ok) return FALSE;
  pd->nCopies = d.copies;
  pd->hDC = HDC();  // printer DCs come with printing
  if (!pd->hDevNames) pd->hDevNames = deviceNames(defaultPrinter());
  if (!pd->hDevMode) pd->hDevMode = GlobalAlloc(GHND, 68);
  return TRUE;
}

}  // namespace w16
