// The dialog-item helpers: text and integers of controls by id, messages by id, and the
// check state of buttons.
#include <cstdio>
#include <cstdlib>

#include "platform/dialogs/dialogs_internal.h"

using namespace w16;

namespace w16 {

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return GetWindowText(item, buffer, size);
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  if (HWND item = GetDlgItem(dialog, id)) SetWindowText(item, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char text[64];
  if (GetDlgItemText(dialog, id, text, sizeof text) <= 0) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    if (*p == '-' && !isSigned) return 0;
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 65535) return 0;  // does not fit a 16-bit value
  }
  while (*p == ' ') ++p;
  if (*p) return 0;
  if (negative) value = -value;
  if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
  if (translated) *translated = TRUE;
  return UINT(value);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", int(int16_t(value)));
  else
    std::snprintf(text, sizeof text, "%u", unsigned(value));
  SetDlgItemText(dialog, id, text);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
  SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id)
    SendDlgItemMessage(dialog, id, BM_SETCHECK, id == checkId ? 1 : 0, 0);
}

}  // namespace w16
