// Object painting. Each look fills the rectangle with its brush, draws its icon and caption
// in the content rectangle (inset by the margin) and ends with the border; the Graphics look
// alone draws no fill and covers the whole rectangle with its picture. Sizes in dialog units
// follow the system font, so objects keep their proportions on every screen.
#include "menus/painting.h"

#include <algorithm>
#include <optional>

#include "base/codecs.h"
#include "menus/record_head.h"
#include "shell/caches.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "win16/user.h"

namespace corvane::menus {

using namespace w16;

namespace {

// Selects a GDI object for the guard's lifetime; a null handle selects nothing.
template <class Handle>
class Selected {
 public:
  Selected(HDC dc, Handle object) : dc_(dc) {
    if (object) old_ = SelectObject(dc, object);
  }
  ~Selected() {
    if (old_) SelectObject(dc_, *old_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  std::optional<Handle> old_;
};

// The caption's colours in transparent mode, restored when it goes out of scope.
class CaptionColours {
 public:
  CaptionColours(HDC dc, COLORREF text, COLORREF back)
      : dc_(dc),
        text_(SetTextColor(dc, text)),
        back_(SetBkColor(dc, back)),
        mode_(SetBkMode(dc, TRANSPARENT)) {}
  ~CaptionColours() {
    SetBkMode(dc_, mode_);
    SetBkColor(dc_, back_);
    SetTextColor(dc_, text_);
  }
  CaptionColours(const CaptionColours&) = delete;
  CaptionColours& operator=(const CaptionColours&) = delete;

 private:
  HDC dc_;
  COLORREF text_, back_;
  int mode_;
};

RECT MakeRect(int left, int top, int right, int bottom) {
  RECT rect;
  SetRect(&rect, left, top, right, bottom);
  return rect;
}

RECT ContentOf(const RECT& rect) {
  return MakeRect(rect.left + kObjectMargin, rect.top + kObjectMargin, rect.right - kObjectMargin,
                  rect.bottom - kObjectMargin);
}

void FillLook(HDC dc, const RECT& rect, HBRUSH brush) {
  const HPEN shadow = shell::globals().shadowPen;
  shell::Draw3DFrame(dc, shell::kFrameFill, rect.left, rect.top, rect.right, rect.bottom, 0, shadow, shadow,
                     brush);
}

void DrawIconAt(HDC dc, int x, int y, HICON icon) {
  if (icon) DrawIcon(dc, x, y, icon);
}

// The caption in `rect` with its font and colours; nothing for an empty caption.
void DrawCaption(HDC dc, const RECT& rect, std::string_view caption, HFONT font, COLORREF textColour,
                 COLORREF backColour) {
  Selected<HFONT> selected(dc, font);
  if (caption.empty()) return;
  CaptionColours colours(dc, textColour, backColour);
  DrawWrappedText(dc, rect, caption);
}

int IconWidth() {
  return shell::globals().display.iconWidth;
}
int IconHeight() {
  return shell::globals().display.iconHeight;
}

// The entry a record names, when a desktop is current and holds it.
const shell::DesktopEntry* EntryOf(const ObjectWindowRecord& record) {
  const auto& desktop = shell::globals().currentDesktop;
  if (!desktop || record.entryIndex >= desktop->entries.size()) return nullptr;
  return &desktop->entries[record.entryIndex];
}

HFONT SystemFont() {
  return HFONT(GetStockObject(SYSTEM_FONT).value);
}
HBRUSH DefaultBrush() {
  return shell::globals().display.faceBrush;
}

enum class Look { None, Text, TextIcon, EnhancedButton, StandardButton, WindowsIcon, Graphics };

Look LookOf(uint16_t style) {
  if (style & kLookText) return Look::Text;
  if (style & kLookTextIcon) return Look::TextIcon;
  if (style & kLookEnhancedButton) return Look::EnhancedButton;
  if (style & kLookStandardButton) return Look::StandardButton;
  if (style & kLookWindowsIcon) return Look::WindowsIcon;
  if (style & kLookGraphics) return Look::Graphics;
  return Look::None;
}

// What one look is drawn with.
struct LookInputs {
  std::string_view caption;
  uint16_t style = 0;
  HBRUSH brush;
  HFONT font;
  COLORREF textColour = 0, backColour = 0;
  HICON icon;
  p3::HIMAGE image;
};

// The Graphics look with its picture, or its border alone without one.
void DrawGraphics(HDC dc, const RECT& rect, const LookInputs& in) {
  if (in.image)
    DrawObjectImage(dc, rect, in.style, in.brush, in.image);
  else
    DrawObjectBorder(dc, rect, in.style);
}

}  // namespace

ObjectSize GetObjectDefSize(uint16_t style) {
  const DialogUnits units = GetDialogUnits();
  switch (LookOf(style)) {
    case Look::Text:
    case Look::TextIcon:
      return {units.x(75), units.y(22)};
    case Look::EnhancedButton:
      return {units.x(36), units.y(37)};
    case Look::StandardButton:
      return {units.x(22), units.y(22)};
    case Look::WindowsIcon:
      return {IconWidth() + 4, IconHeight() + 4};
    case Look::Graphics:
      return {units.x(65), units.y(60)};
    case Look::None:
      return {};
  }
  return {};
}

void DrawWrappedText(HDC dc, const RECT& rect, std::string_view text) {
  const int count = static_cast<int>(text.size());
  RECT measured = rect;
  DrawText(dc, text.data(), count, &measured, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
  const int width = measured.right - measured.left;
  const int height = measured.bottom - measured.top;
  TEXTMETRIC metrics;
  GetTextMetrics(dc, &metrics);
  const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
  if (height > lineHeight + 2) {
    const int left = rect.left + (rect.right - rect.left - width) / 2;
    // A block taller than the rectangle starts at its top, so that only the end is cut.
    const int top = std::max<int>(rect.top, rect.top + (rect.bottom - rect.top - height) / 2);
    RECT block = MakeRect(left, top, left + width, std::min<int>(top + height, rect.bottom));
    DrawText(dc, text.data(), count, &block, DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER);
  } else {
    RECT line = rect;
    DrawText(dc, text.data(), count, &line, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

void DrawObjectBorder(HDC dc, const RECT& rect, uint16_t style) {
  const shell::GlobalState& g = shell::globals();
  const HPEN light = g.highlightPen, shadow = g.shadowPen;
  const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  if (style & kBorderPlain) {
    shell::Draw3DFrame(dc, shell::kFrameEdge, l, t, r - 1, b - 1, 1, light, shadow, HBRUSH());
  } else if (style & kBorder3D) {
    shell::Draw3DFrame(dc, shell::kFrameEdge, l, t, r - 1, b - 1, 1, light, shadow, HBRUSH());
    shell::Draw3DFrame(dc, shell::kFrameEdge, l + 3, t + 3, r - 4, b - 4, 1, light, shadow, HBRUSH());
  } else if (style & kBorderWide) {
    shell::Draw3DFrame(dc, shell::kFrameEdge | shell::kFrameDouble, l, t, r - 1, b - 1, 4, light, shadow,
                       HBRUSH());
  } else if (style & kBorderDouble) {
    shell::Draw3DFrame(dc, shell::kFrameBevel, l, t, r, b, 4, light, shadow, HBRUSH());
    shell::Draw3DFrame(dc, shell::kFrameEdge, l, t, r - 1, b - 1, 1, shadow,
                       HPEN(GetStockObject(BLACK_PEN).value), HBRUSH());
  }
}

void DrawTextLook(HDC dc, const RECT& rect, std::string_view caption, uint16_t style, HBRUSH brush,
                  HFONT font, COLORREF textColour, COLORREF backColour) {
  FillLook(dc, rect, brush);
  DrawCaption(dc, ContentOf(rect), caption, font, textColour, backColour);
  DrawObjectBorder(dc, rect, style);
}

void DrawTextIconLook(HDC dc, const RECT& rect, std::string_view caption, uint16_t style, HBRUSH brush,
                      HFONT font, COLORREF textColour, COLORREF backColour, HICON icon) {
  FillLook(dc, rect, brush);
  RECT content = ContentOf(rect);
  const int inset = (content.bottom - content.top - IconHeight()) / 2;
  const int iconLeft = content.left + inset;
  DrawIconAt(dc, iconLeft, content.top + inset, icon);
  content.left = static_cast<int16_t>(iconLeft + IconWidth() + 5);
  DrawCaption(dc, content, caption, font, textColour, backColour);
  DrawObjectBorder(dc, rect, style);
}

void DrawButtonLook(HDC dc, const RECT& rect, std::string_view caption, uint16_t style, HBRUSH brush,
                    HFONT font, COLORREF textColour, COLORREF backColour, HICON icon) {
  FillLook(dc, rect, brush);
  const DialogUnits units = GetDialogUnits();
  RECT content = ContentOf(rect);
  const int iconLeft = content.left + (rect.right - (rect.left + 2 * kObjectMargin + IconWidth())) / 2;
  const int iconTop = content.top + units.y(2);
  DrawIconAt(dc, iconLeft, iconTop, icon);
  content.top = static_cast<int16_t>(iconTop + IconHeight() + 5);
  InflateRect(&content, units.x(2), units.y(2));
  DrawCaption(dc, content, caption, font, textColour, backColour);
  DrawObjectBorder(dc, rect, style);
}

void DrawWindowsIconLook(HDC dc, const RECT& rect, std::string_view /*caption*/, uint16_t style, HBRUSH brush,
                         HFONT /*font*/, COLORREF /*textColour*/, COLORREF /*backColour*/, HICON icon) {
  FillLook(dc, rect, brush);
  DrawIconAt(dc, rect.left + 2, rect.top + 2, icon);
  DrawObjectBorder(dc, rect, style);
}

void DrawObjectIcon(HDC dc, const RECT& rect, uint16_t style, HBRUSH brush, HICON icon) {
  FillLook(dc, rect, brush);
  const RECT content = ContentOf(rect);
  const int left = content.left + (rect.right - rect.left - 2 * kObjectMargin - IconWidth()) / 2;
  const int top = content.top + (rect.bottom - rect.top - 2 * kObjectMargin - IconHeight()) / 2;
  DrawIconAt(dc, left, top, icon);
  DrawObjectBorder(dc, rect, style);
}

void DrawObjectImage(HDC dc, const RECT& rect, uint16_t style, HBRUSH /*brush*/, p3::HIMAGE image) {
  if (image) {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (p3::GETIMAGEWIDTH(image) == width && p3::GETIMAGEHEIGHT(image) == height) {
      p3::DISPLAYIMAGE(image, 0, 0, dc, rect.left, rect.top);
    } else if (p3::HIMAGE scaled = p3::SCALEIMAGEFAST(image, 0, 0, width, height)) {
      p3::DISPLAYIMAGE(scaled, 0, 0, dc, rect.left, rect.top);
      p3::DESTROYIMAGE(scaled);
    }
  }
  DrawObjectBorder(dc, rect, style);
}

// ---- entry attributes ------------------------------------------------------------

namespace {

// The desktop's value under the entry's `parentBit`, else the entry's own; `fallback` for a
// 0 value, a missing entry or no current desktop.
template <class Value>
Value EntryOrDesktop(const ObjectWindowRecord& record, uint16_t parentBit, Value shell::DesktopEntry::*own,
                     Value shell::DesktopRecord::*desktop, Value fallback) {
  const shell::DesktopEntry* entry = EntryOf(record);
  if (!entry) return fallback;
  const Value value = (entry->options & parentBit) ? *shell::globals().currentDesktop.*desktop : entry->*own;
  return value ? value : fallback;
}

}  // namespace

COLORREF GetEntryTextColor(const ObjectWindowRecord& record) {
  return EntryOrDesktop(record, kOptionParentColours, &shell::DesktopEntry::textColour,
                        &shell::DesktopRecord::textColour, COLORREF(0));
}

COLORREF GetEntryBackColor(const ObjectWindowRecord& record) {
  return EntryOrDesktop(record, kOptionParentColours, &shell::DesktopEntry::background,
                        &shell::DesktopRecord::background, COLORREF(0));
}

HFONT GetEntryFont(const ObjectWindowRecord& record) {
  return EntryOrDesktop(record, kOptionParentFont, &shell::DesktopEntry::font,
                        &shell::DesktopRecord::fontHandle, SystemFont());
}

HBRUSH GetEntryBrush(const ObjectWindowRecord& record) {
  return EntryOrDesktop(record, kOptionParentColours, &shell::DesktopEntry::brush,
                        &shell::DesktopRecord::brushHandle, DefaultBrush());
}

// ---- the object window and the preview --------------------------------------------

namespace {

void DrawLook(HDC dc, const RECT& rect, Look look, const LookInputs& in) {
  switch (look) {
    case Look::Text:
      DrawTextLook(dc, rect, in.caption, in.style, in.brush, in.font, in.textColour, in.backColour);
      return;
    case Look::TextIcon:
      DrawTextIconLook(dc, rect, in.caption, in.style, in.brush, in.font, in.textColour, in.backColour,
                       in.icon);
      return;
    case Look::EnhancedButton:
      DrawButtonLook(dc, rect, in.caption, in.style, in.brush, in.font, in.textColour, in.backColour,
                     in.icon);
      return;
    case Look::StandardButton:
      DrawObjectIcon(dc, rect, in.style, in.brush, in.icon);
      return;
    case Look::WindowsIcon:
      DrawWindowsIconLook(dc, rect, in.caption, in.style, in.brush, in.font, in.textColour, in.backColour,
                          in.icon);
      return;
    case Look::Graphics:
      DrawGraphics(dc, rect, in);
      return;
    case Look::None:
      return;
  }
}

// The icon of an entry from the icon cache; a first answer of none is asked for once more.
HICON EntryIcon(const std::string& file, uint16_t index) {
  HICON icon = shell::GetIcon(file.c_str(), index);
  if (!icon) icon = shell::GetIcon(file.c_str(), index);
  return icon;
}

// A rectangle of `size` centred on `centre`, its right and bottom limited.
RECT CentredRect(POINT centre, ObjectSize size, int rightLimit, int bottomLimit) {
  const int left = centre.x - size.width / 2, top = centre.y - size.height / 2;
  return MakeRect(left, top, std::min(left + size.width, rightLimit),
                  std::min(top + size.height, bottomLimit));
}

// The picture's size shrunk in steps of nine tenths until it fits the box. A box of no or
// negative size cannot be fitted: the shrinking stops when a step changes nothing.
ObjectSize FitToBox(ObjectSize size, int boxWidth, int boxHeight) {
  while (size.width > boxWidth || size.height > boxHeight) {
    const ObjectSize next{static_cast<int>(size.width * 0.9), static_cast<int>(size.height * 0.9)};
    if (next.width == size.width && next.height == size.height) break;
    size = next;
  }
  return size;
}

}  // namespace

void PaintObjectWindow(HWND window, HDC dc, const ObjectWindowRecord* record) {
  if (!record) return;
  const shell::DesktopEntry* entry = EntryOf(*record);
  if (!entry) return;
  const Look look = LookOf(entry->style);
  if (look == Look::None) return;
  LookInputs in;
  in.caption = entry->caption;
  in.style = entry->style;
  in.brush = GetEntryBrush(*record);
  in.font = GetEntryFont(*record);
  in.textColour = GetEntryTextColor(*record);
  in.backColour = GetEntryBackColor(*record);
  RECT client;
  GetClientRect(window, &client);
  if (!(entry->style & kLookGraphics)) in.icon = EntryIcon(entry->picture, entry->iconIndex);
  if (look == Look::Graphics) in.image = shell::GetImage(entry->picture.c_str());
  DrawLook(dc, client, look, in);
}

void DrawObjectPreview(HWND dialog, HDC dc, const RECT& box, const ObjectHeader& header) {
  const Look look = LookOf(header.style());
  if (look == Look::None) return;
  const shell::GlobalState& g = shell::globals();
  const auto& desktop = g.currentDesktop;
  const uint16_t options = header.options();

  HBRUSH madeBrush, brush;
  if (options & kOptionParentColours) {
    brush = desktop && desktop->brushHandle ? desktop->brushHandle : DefaultBrush();
  } else {
    madeBrush = CreateSolidBrush(header.backColour());
    brush = madeBrush;
  }
  HFONT madeFont, font;
  COLORREF textColour = 0, backColour = 0;
  if (options & kOptionParentFont) {
    font = desktop && desktop->fontHandle ? desktop->fontHandle : SystemFont();
    if (desktop) textColour = desktop->textColour, backColour = desktop->background;
  } else {
    const auto& bytes = header.bytes;
    const auto logFont =
        base::decodeLogFont(base::asBytes(bytes.data() + objfmt::kFont, objfmt::kFontSize)).value();
    madeFont = CreateFontIndirect(&logFont);
    font = madeFont;
    textColour = header.textColour();
    backColour = header.backColour();
  }

  const RECT group = shell::DlgItemClientRect(dialog, kPreviewGroupBox);
  const POINT centre{static_cast<int16_t>((group.left + group.right) / 2),
                     static_cast<int16_t>((group.top + group.bottom) / 2)};
  RECT rect;
  switch (look) {
    case Look::Text:
    case Look::TextIcon:
      rect = CentredRect(centre, GetObjectDefSize(header.style()), box.right - GetDialogUnits().x(1),
                         box.bottom);
      break;
    case Look::EnhancedButton:
    case Look::StandardButton:
    case Look::WindowsIcon:
      rect = CentredRect(centre, GetObjectDefSize(header.style()), box.right, box.bottom);
      break;
    case Look::Graphics: {
      const ObjectRect stored = header.rect();
      const ObjectSize size = FitToBox({stored.right - stored.left, stored.bottom - stored.top},
                                       box.right - box.left, box.bottom - box.top);
      rect = CentredRect(centre, size, box.right, box.bottom);
      break;
    }
    case Look::None:
      break;
  }

  if (!IsRectEmpty(&rect)) {
    LookInputs in;
    const std::string caption = header.text();
    in.caption = caption;
    in.style = header.style();
    in.brush = brush;
    in.font = font;
    in.textColour = textColour;
    in.backColour = backColour;
    const std::string file = header.iconFile();
    if (look == Look::Graphics)
      in.image = shell::GetImage(file.c_str());
    else
      in.icon = EntryIcon(file, header.iconIndex());
    // The Windows Icon look is previewed as a Standard Button.
    DrawLook(dc, rect, look == Look::WindowsIcon ? Look::StandardButton : look, in);
  }
  if (madeBrush) DeleteObject(madeBrush);
  if (madeFont) DeleteObject(madeFont);
}

}  // namespace corvane::menus
