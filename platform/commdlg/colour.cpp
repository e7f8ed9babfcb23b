// The colour dialog: 48 basic colours and 16 custom ones in two grids, and with CC_FULLOPEN
// (or "Define Custom Colors") red, green and blue fields that make a colour to add to the
// custom grid. The custom colours go back to the caller's array.
#include <algorithm>
#include <cstdio>

#include "platform/commdlg/commdlg_internal.h"
#include "platform/commdlg/ids.h"
#include "win16/user.h"

using namespace w16;

namespace {

constexpr char kGridClass[] = "CorvaneColourGrid";
constexpr UINT kGridSetColours = WM_USER + 1;  // wParam: count, lParam: COLORREF*
constexpr UINT kGridGetSelection = WM_USER + 2;
constexpr UINT kGridSetSelection = WM_USER + 3;
constexpr int kColumns = 8;

struct Grid {
  const COLORREF* colours = nullptr;
  int count = 0;
  int selected = -1;
};

Grid* gridOf(HWND hwnd) {
  return reinterpret_cast<Grid*>(GetProp(hwnd, "ColourGrid"));
}

RECT cellRect(HWND hwnd, const Grid& g, int index) {
  RECT client;
  GetClientRect(hwnd, &client);
  int rows = std::max(1, (g.count + kColumns - 1) / kColumns);
  int w = client.right / kColumns, h = client.bottom / rows;
  int x = (index % kColumns) * w, y = (index / kColumns) * h;
  return RECT{int16_t(x + 2), int16_t(y + 2), int16_t(x + w - 2), int16_t(y + h - 2)};
}

void notifyParent(HWND hwnd) {
  PostMessage(GetParent(hwnd), WM_COMMAND, WPARAM(GetDlgCtrlID(hwnd)), MAKELPARAM(hwnd.value, 1));
}

LRESULT gridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Grid* g = gridOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      SetProp(hwnd, "ColourGrid", uintptr_t(new Grid));
      return 0;
    case WM_DESTROY:
      delete reinterpret_cast<Grid*>(RemoveProp(hwnd, "ColourGrid"));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case kGridSetColours:
      if (!g) return 0;
      g->count = int(wParam);
      g->colours = reinterpret_cast<const COLORREF*>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case kGridGetSelection:
      return g ? g->selected : -1;
    case kGridSetSelection:
      if (g) g->selected = int(wParam) < g->count ? int(int16_t(wParam)) : -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if (g)
        for (int i = 0; i < g->count; ++i) {
          RECT r = cellRect(hwnd, *g, i);
          if (PtInRect(&r, MAKEPOINT(lParam))) {
            g->selected = i;
            InvalidateRect(hwnd, nullptr, TRUE);
            notifyParent(hwnd);
          }
        }
      return 0;
    case WM_KEYDOWN: {
      if (!g || g->count == 0) break;
      int step = wParam == VK_LEFT    ? -1
                 : wParam == VK_RIGHT ? 1
                 : wParam == VK_UP    ? -kColumns
                 : wParam == VK_DOWN  ? kColumns
                                      : 0;
      if (step == 0) break;
      int next = std::clamp(std::max(g->selected, 0) + step, 0, g->count - 1);
      g->selected = next;
      InvalidateRect(hwnd, nullptr, TRUE);
      notifyParent(hwnd);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      for (int i = 0; g && g->colours && i < g->count; ++i) {
        RECT r = cellRect(hwnd, *g, i);
        HBRUSH brush = CreateSolidBrush(g->colours[i]);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        FrameRect(dc, &r, HBRUSH(GetStockObject(GRAY_BRUSH).value));
        if (i == g->selected) {
          RECT outer{int16_t(r.left - 2), int16_t(r.top - 2), int16_t(r.right + 2), int16_t(r.bottom + 2)};
          FrameRect(dc, &outer, HBRUSH(GetStockObject(BLACK_BRUSH).value));
          if (GetFocus() == hwnd) DrawFocusRect(dc, &outer);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void registerGrid() {
  WNDCLASS wc;
  wc.lpfnWndProc = gridProc;
  wc.hbrBackground = HBRUSH(uint16_t(COLOR_BTNFACE + 1));
  wc.lpszClassName = kGridClass;
  wc.style = CS_GLOBALCLASS;
  RegisterClass(&wc);
}

struct ColourDialog {
  CHOOSECOLOR* cc = nullptr;
  COLORREF chosen = 0;
  HBRUSH sample;  // the chosen colour, painted behind the sample field
  COLORREF custom[16] = {};
  int nextCustom = 0;
};

void showDefine(HWND dlg, bool on) {
  for (int id : {ID_COLOUR_RED_LABEL, ID_COLOUR_RED, ID_COLOUR_GREEN_LABEL, ID_COLOUR_GREEN,
                 ID_COLOUR_BLUE_LABEL, ID_COLOUR_BLUE, ID_COLOUR_SAMPLE, ID_COLOUR_ADD})
    ShowWindow(GetDlgItem(dlg, id), on ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(dlg, ID_COLOUR_DEFINE), on ? FALSE : TRUE);
}

void showFields(HWND dlg, COLORREF colour) {
  SetDlgItemInt(dlg, ID_COLOUR_RED, colour & 0xFF, FALSE);
  SetDlgItemInt(dlg, ID_COLOUR_GREEN, (colour >> 8) & 0xFF, FALSE);
  SetDlgItemInt(dlg, ID_COLOUR_BLUE, (colour >> 16) & 0xFF, FALSE);
  InvalidateRect(GetDlgItem(dlg, ID_COLOUR_SAMPLE), nullptr, TRUE);
}

COLORREF fieldColour(HWND dlg) {
  auto part = [&](int id) {
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(dlg, id, &ok, FALSE);
    return BYTE(ok ? std::min<UINT>(v, 255) : 0);
  };
  return RGB(part(ID_COLOUR_RED), part(ID_COLOUR_GREEN), part(ID_COLOUR_BLUE));
}

BOOL colourDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    commdlg::internal::keepState(dlg, lParam);
    auto* d = reinterpret_cast<ColourDialog*>(lParam);
    const auto& basic = commdlg::basicColours();
    SendDlgItemMessage(dlg, ID_COLOUR_BASIC, kGridSetColours, WPARAM(basic.size()), LPARAM(basic.data()));
    SendDlgItemMessage(dlg, ID_COLOUR_CUSTOM, kGridSetColours, 16, LPARAM(d->custom));
    auto it = std::find(basic.begin(), basic.end(), d->chosen);
    if (it != basic.end())
      SendDlgItemMessage(dlg, ID_COLOUR_BASIC, kGridSetSelection, WPARAM(it - basic.begin()), 0);
    showFields(dlg, d->chosen);
    showDefine(dlg, (d->cc->Flags & CC_FULLOPEN) != 0);
    return TRUE;
  }
  auto* d = commdlg::internal::stateOf<ColourDialog>(dlg);
  if (!d) return FALSE;
  if (msg == WM_DESTROY) {
    if (d->sample) DeleteObject(d->sample);
    RemoveProp(dlg, "CommdlgState");
    return FALSE;
  }
  if (msg == WM_CTLCOLOR && HWND(LOWORD(lParam)) == GetDlgItem(dlg, ID_COLOUR_SAMPLE)) {
    if (d->sample) DeleteObject(d->sample);
    d->sample = CreateSolidBrush(d->chosen);
    SetBkColor(HDC(uint16_t(wParam)), d->chosen);
    return BOOL(d->sample.value);
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case ID_COLOUR_BASIC:
    case ID_COLOUR_CUSTOM: {
      int id = LOWORD(wParam);
      auto index = SendDlgItemMessage(dlg, id, kGridGetSelection, 0, 0);
      if (index < 0) return TRUE;
      d->chosen = id == ID_COLOUR_BASIC ? commdlg::basicColours()[size_t(index)] : d->custom[index];
      SendDlgItemMessage(dlg, id == ID_COLOUR_BASIC ? ID_COLOUR_CUSTOM : ID_COLOUR_BASIC, kGridSetSelection,
                         WPARAM(-1), 0);
      showFields(dlg, d->chosen);
      return TRUE;
    }
    case ID_COLOUR_DEFINE:
      showDefine(dlg, true);
      return TRUE;
    case ID_COLOUR_ADD:
      d->chosen = fieldColour(dlg);
      InvalidateRect(GetDlgItem(dlg, ID_COLOUR_SAMPLE), nullptr, TRUE);
      d->custom[d->nextCustom] = d->chosen;
      SendDlgItemMessage(dlg, ID_COLOUR_CUSTOM, kGridSetSelection, WPARAM(d->nextCustom), 0);
      d->nextCustom = (d->nextCustom + 1) % 16;
      return TRUE;
    case IDOK:
      if (IsWindowVisible(GetDlgItem(dlg, ID_COLOUR_RED)) && fieldColour(dlg) != d->chosen)
        d->chosen = fieldColour(dlg);
      EndDialog(dlg, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

namespace commdlg {

// Six rows of eight: pale, light, full, dark and deep tints of eight hues, then greys.
const std::vector<COLORREF>& basicColours() {
  static const std::vector<COLORREF> colours = [] {
    std::vector<COLORREF> c;
    const BYTE hues[8][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                             {0, 255, 255}, {0, 0, 255},   {128, 0, 255}, {255, 0, 255}};
    const double tints[5] = {0.25, 0.5, 1.0, 0.65, 0.35};  // toward white, then toward black
    for (int row = 0; row < 5; ++row)
      for (const auto& h : hues) {
        auto part = [&](BYTE v) {
          return row < 2 ? BYTE(255 - (255 - v) * tints[row]) : BYTE(v * tints[row]);
        };
        c.push_back(RGB(part(h[0]), part(h[1]), part(h[2])));
      }
    for (int i = 0; i < 8; ++i) {
      BYTE grey = BYTE(i * 255 / 7);
      c.push_back(RGB(grey, grey, grey));
    }
    return c;
  }();
  return colours;
}

namespace internal {
void installColourGrid() {
  static bool done = false;
  if (done) return;
  done = true;
  w16x::AddClassInstaller(&registerGrid);
}
}  // namespace internal

}  // namespace commdlg

namespace w16 {

BOOL ChooseColor(CHOOSECOLOR* cc) {
  if (!cc || cc->lStructSize < sizeof(CHOOSECOLOR) || !cc->lpCustColors) {
    commdlg::internal::setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  ColourDialog d;
  d.cc = cc;
  d.chosen = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0);
  std::copy(cc->lpCustColors, cc->lpCustColors + 16, d.custom);
  if (const auto& answer = commdlg::internal::answerers().chooseColour) {
    std::optional<COLORREF> chosen = answer(d.chosen);
    commdlg::internal::setError(0);
    if (!chosen) return FALSE;
    cc->rgbResult = *chosen;
    return TRUE;
  }
  commdlg::internal::installColourGrid();
  int result = commdlg::internal::runDialog("COMMDLG_COLOUR", cc->hwndOwner, colourDialogProc, &d);
  commdlg::internal::setError(result < 0 ? CDERR_INITIALIZATION : 0);
  if (result <= 0) return FALSE;
  cc->rgbResult = d.chosen;
  std::copy(d.custom, d.custom + 16, cc->lpCustColors);
  return TRUE;
}

}  // namespace w16
