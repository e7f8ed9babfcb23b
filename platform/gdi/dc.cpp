// Device contexts: display, window and memory DCs, their state (objects, colours, modes,
// brush origin, current position, clip), SaveDC/RestoreDC, device capabilities and clipping.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

using namespace w16;

namespace gdi {
namespace {

Surface* g_screen = nullptr;
int g_numColors = 16;

HDC makeDC(DcKind kind) {
  auto* dc = new DcObject;
  dc->kind = kind;
  dc->state.pen = GetStockObject(BLACK_PEN).as<HPEN>();
  dc->state.brush = GetStockObject(WHITE_BRUSH).as<HBRUSH>();
  dc->state.font = GetStockObject(SYSTEM_FONT).as<HFONT>();
  if (kind == DcKind::Memory) dc->state.bitmap = stockBitmap();
  uint16_t value = base::handleAllocate(base::HandleKind::Dc, dc);
  if (value == 0) {
    delete dc;
    return HDC();
  }
  countObject(base::HandleKind::Dc, +1);
  traceObject("create", base::HandleKind::Dc, value);
  retainObject(dc->state.pen.value);
  retainObject(dc->state.brush.value);
  retainObject(dc->state.font.value);
  if (dc->state.bitmap) {
    retainObject(dc->state.bitmap.value);
    if (BitmapObject* b = bitmapObject(dc->state.bitmap); b && !b->stock) b->selectedIn = HDC(value);
  }
  return HDC(value);
}

void releaseState(const DcState& s, HDC self) {
  releaseObject(s.pen.value);
  releaseObject(s.brush.value);
  releaseObject(s.font.value);
  if (s.bitmap) {
    releaseObject(s.bitmap.value);
    if (BitmapObject* b = bitmapObject(s.bitmap); b && b->selectedIn == self) b->selectedIn = HDC();
  }
}

void retainState(const DcState& s, HDC self) {
  retainObject(s.pen.value);
  retainObject(s.brush.value);
  retainObject(s.font.value);
  if (s.bitmap) {
    retainObject(s.bitmap.value);
    if (BitmapObject* b = bitmapObject(s.bitmap); b && !b->stock) b->selectedIn = self;
  }
}

bool deleteDC(HDC handle) {
  DcObject* dc = dcObject(handle);
  if (!dc) return false;
  for (const DcState& saved : dc->saved) releaseState(saved, handle);
  releaseState(dc->state, handle);
  traceObject("delete", base::HandleKind::Dc, handle.value);
  base::handleFree(handle.value);
  countObject(base::HandleKind::Dc, -1);
  delete dc;
  return true;
}

}  // namespace

DcObject* dcObject(HDC dc) {
  return static_cast<DcObject*>(base::handleLookup(dc.value, base::HandleKind::Dc));
}

void setScreenSurface(Surface* screen, int numColors) {
  g_screen = screen;
  g_numColors = numColors;
}
Surface* screenSurface() {
  return g_screen;
}

HDC createWindowDC(const WindowDcSpec& spec) {
  if (!spec.surface) return HDC();
  HDC h = makeDC(DcKind::Window);
  if (DcObject* dc = dcObject(h)) {
    dc->surface = spec.surface;
    dc->originX = spec.originX;
    dc->originY = spec.originY;
    dc->visible = spec.visible;
    dc->owner = spec.owner;
  }
  return h;
}

bool destroyWindowDC(HDC dc) {
  DcObject* d = dcObject(dc);
  if (!d || d->kind == DcKind::Memory) return false;
  return deleteDC(dc);
}

void setWindowDcOrigin(HDC handle, int x, int y) {
  if (DcObject* dc = dcObject(handle)) {
    dc->originX = x;
    dc->originY = y;
    markClipDirty(*dc);
  }
}

void setWindowDcVisible(HDC handle, const Region& visible) {
  if (DcObject* dc = dcObject(handle)) {
    dc->visible = visible;
    markClipDirty(*dc);
  }
}

HWND dcOwner(HDC handle) {
  DcObject* dc = dcObject(handle);
  return dc ? dc->owner : HWND();
}

Surface* targetSurface(DcObject& dc) {
  if (dc.kind != DcKind::Memory) return dc.surface;
  BitmapObject* b = bitmapObject(dc.state.bitmap);
  return b ? &b->surface : nullptr;
}

Surface* dcSurface(HDC handle) {
  DcObject* dc = dcObject(handle);
  return dc ? targetSurface(*dc) : nullptr;
}

int deviceOriginX(const DcObject& dc) {
  return dc.kind == DcKind::Memory ? 0 : dc.originX;
}
int deviceOriginY(const DcObject& dc) {
  return dc.kind == DcKind::Memory ? 0 : dc.originY;
}

void markClipDirty(DcObject& dc) {
  dc.clipDirty = true;
}

const Region& deviceClip(DcObject& dc) {
  if (!dc.clipDirty) return dc.clipCache;
  Surface* s = targetSurface(dc);
  Region r(s ? Rect{0, 0, s->width, s->height} : Rect{});
  if (dc.kind != DcKind::Memory && dc.visible) r.intersect(*dc.visible);
  if (dc.state.clip) {
    Region c = *dc.state.clip;
    c.offset(deviceOriginX(dc), deviceOriginY(dc));
    r.intersect(c);
  }
  dc.clipCache = std::move(r);
  dc.clipDirty = false;
  return dc.clipCache;
}

FontObject& selectedFont(DcObject& dc) {
  if (FontObject* f = fontObject(dc.state.font)) return *f;
  return *fontObject(GetStockObject(SYSTEM_FONT).as<HFONT>());
}

}  // namespace gdi

namespace w16 {
using namespace gdi;

HDC CreateDC(const char* driver, const char*, const char*, const void*) {
  if (!driver || strcasecmp(driver, "DISPLAY") != 0 || !g_screen) return HDC();
  HDC h = makeDC(DcKind::Display);
  if (DcObject* dc = dcObject(h)) dc->surface = g_screen;
  return h;
}

HDC CreateCompatibleDC(HDC source) {
  HDC h = makeDC(DcKind::Memory);
  DcObject* src = dcObject(source);
  if (DcObject* dc = dcObject(h); dc && src) dc->owner = src->owner;
  return h;
}

// Window DCs belong to the window manager (ReleaseDC, EndPaint); DeleteDC refuses them.
BOOL DeleteDC(HDC dc) {
  DcObject* d = dcObject(dc);
  if (!d || d->kind == DcKind::Window) return FALSE;
  return deleteDC(dc) ? TRUE : FALSE;
}

int SaveDC(HDC handle) {
  DcObject* dc = dcObject(handle);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  retainState(dc->state, handle);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int level) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  int depth = int(dc->saved.size());
  if (level < 0) level = depth + 1 + level;
  if (level < 1 || level > depth) return FALSE;
  // The state saved at `level` becomes current; the ones above it are dropped.
  while (int(dc->saved.size()) > level) {
    releaseState(dc->saved.back(), handle);
    dc->saved.pop_back();
  }
  releaseState(dc->state, handle);
  dc->state = dc->saved.back();
  dc->saved.pop_back();
  // The saved copy held its own references; they now belong to the current state.
  // Objects deleted in the meantime fall back to stock ones.
  if (!penObject(dc->state.pen))
    dc->state.pen = GetStockObject(BLACK_PEN).as<HPEN>(), retainObject(dc->state.pen.value);
  if (!brushObject(dc->state.brush))
    dc->state.brush = GetStockObject(WHITE_BRUSH).as<HBRUSH>(), retainObject(dc->state.brush.value);
  if (!fontObject(dc->state.font))
    dc->state.font = GetStockObject(SYSTEM_FONT).as<HFONT>(), retainObject(dc->state.font.value);
  if (dc->state.bitmap) {
    BitmapObject* b = bitmapObject(dc->state.bitmap);
    if (b && !b->stock && b->selectedIn && b->selectedIn != handle) {  // G3: meanwhile in another DC
      releaseObject(dc->state.bitmap.value);
      b = nullptr;
    }
    if (!b)
      dc->state.bitmap = stockBitmap(), retainObject(dc->state.bitmap.value);
    else if (!b->stock)
      b->selectedIn = handle;
  }
  markClipDirty(*dc);
  return TRUE;
}

int GetDeviceCaps(HDC handle, int index) {
  DcObject* dc = dcObject(handle);
  if (!dc) return 0;
  // Memory DCs describe the display they are compatible with, whatever bitmap they hold.
  Surface* s = dc->kind == DcKind::Memory ? g_screen : targetSurface(*dc);
  switch (index) {
    case HORZRES:
      return s ? s->width : 0;
    case VERTRES:
      return s ? s->height : 0;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return g_numColors;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case RASTERCAPS:
      return RC_BITBLT | RC_STRETCHBLT;
    default:
      return 0;
  }
}

BOOL DPtoLP(HDC dc, POINT*, int) {
  return dcObject(dc) ? TRUE : FALSE;
}
BOOL LPtoDP(HDC dc, POINT*, int) {
  return dcObject(dc) ? TRUE : FALSE;
}

DWORD SetBrushOrg(HDC handle, int x, int y) {
  DcObject* dc = dcObject(handle);
  if (!dc) return 0;
  POINT old = dc->state.brushOrigin;
  dc->state.brushOrigin = POINT{int16_t(x), int16_t(y)};
  return DWORD(MAKELONG(WORD(old.x), WORD(old.y)));
}

DWORD GetBrushOrg(HDC handle) {
  DcObject* dc = dcObject(handle);
  if (!dc) return 0;
  return DWORD(MAKELONG(WORD(dc->state.brushOrigin.x), WORD(dc->state.brushOrigin.y)));
}

COLORREF GetNearestColor(HDC, COLORREF colour) {
  return colour;
}

namespace {
template <class H>
H selectInto(HDC handle, H object, H DcState::*slot, bool valid) {
  DcObject* dc = dcObject(handle);
  if (!dc || !valid) return H();
  H old = dc->state.*slot;
  if (old == object) return old;
  retainObject(object.value);
  releaseObject(old.value);
  dc->state.*slot = object;
  return old;
}
}  // namespace

HPEN SelectObject(HDC dc, HPEN pen) {
  return selectInto(dc, pen, &DcState::pen, penObject(pen) != nullptr);
}
HBRUSH SelectObject(HDC dc, HBRUSH brush) {
  return selectInto(dc, brush, &DcState::brush, brushObject(brush) != nullptr);
}
HFONT SelectObject(HDC dc, HFONT font) {
  return selectInto(dc, font, &DcState::font, fontObject(font) != nullptr);
}

HBITMAP SelectObject(HDC handle, HBITMAP bitmap) {
  DcObject* dc = dcObject(handle);
  BitmapObject* b = bitmapObject(bitmap);
  if (!dc || !b || dc->kind != DcKind::Memory) return HBITMAP();
  if (dc->state.bitmap == bitmap) return bitmap;
  if (!b->stock && b->selectedIn && b->selectedIn != handle) return HBITMAP();  // G3
  HBITMAP old = dc->state.bitmap;
  if (BitmapObject* ob = bitmapObject(old); ob && ob->selectedIn == handle) ob->selectedIn = HDC();
  releaseObject(old.value);
  retainObject(bitmap.value);
  if (!b->stock) b->selectedIn = handle;
  dc->state.bitmap = bitmap;
  markClipDirty(*dc);
  return old;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  switch (base::handleKind(object.value)) {
    case base::HandleKind::Pen:
      return SelectObject(dc, object.as<HPEN>());
    case base::HandleKind::Brush:
      return SelectObject(dc, object.as<HBRUSH>());
    case base::HandleKind::Font:
      return SelectObject(dc, object.as<HFONT>());
    case base::HandleKind::Bitmap:
      return SelectObject(dc, object.as<HBITMAP>());
    case base::HandleKind::Region:
      return HGDIOBJ(uint16_t(SelectClipRgn(dc, object.as<HRGN>())));
    default:
      return HGDIOBJ();
  }
}

// ---- state --------------------------------------------------------------------------
#define DC_FIELD(Type, getter, setter, field)   \
  Type getter(HDC handle) {                     \
    DcObject* dc = dcObject(handle);            \
    return dc ? Type(dc->state.field) : Type(); \
  }                                             \
  Type setter(HDC handle, Type value) {         \
    DcObject* dc = dcObject(handle);            \
    if (!dc) return Type();                     \
    Type old = Type(dc->state.field);           \
    dc->state.field = value;                    \
    return old;                                 \
  }
DC_FIELD(COLORREF, GetTextColor, SetTextColor, textColor)
DC_FIELD(COLORREF, GetBkColor, SetBkColor, bkColor)
DC_FIELD(UINT, GetTextAlign, SetTextAlign, textAlign)
#undef DC_FIELD

int GetBkMode(HDC handle) {
  DcObject* dc = dcObject(handle);
  return dc ? dc->state.bkMode : 0;
}
int SetBkMode(HDC handle, int mode) {
  DcObject* dc = dcObject(handle);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->state.bkMode;
  dc->state.bkMode = mode;
  return old;
}
int GetROP2(HDC handle) {
  DcObject* dc = dcObject(handle);
  return dc ? dc->state.rop2 : 0;
}
int SetROP2(HDC handle, int mode) {
  DcObject* dc = dcObject(handle);
  if (!dc || mode < 1 || mode > 16) return 0;
  int old = dc->state.rop2;
  dc->state.rop2 = mode;
  return old;
}

DWORD GetCurrentPosition(HDC handle) {
  DcObject* dc = dcObject(handle);
  if (!dc) return 0;
  return DWORD(MAKELONG(WORD(dc->state.position.x), WORD(dc->state.position.y)));
}

// ---- clipping -----------------------------------------------------------------------
namespace {
int clipType(DcObject& dc) {
  const Region& r = deviceClip(dc);
  if (r.empty()) return NULLREGION;
  return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
Region& ensureClip(DcObject& dc) {
  if (!dc.state.clip) {
    // Unclipped: every logical coordinate.
    dc.state.clip = Region(Rect{-0x8000, -0x8000, 0x8000, 0x8000});
  }
  return *dc.state.clip;
}
}  // namespace

int SelectClipRgn(HDC handle, HRGN region) {
  DcObject* dc = dcObject(handle);
  if (!dc) return ERROR;
  if (!region) {
    dc->state.clip.reset();
  } else {
    RegionObject* r = regionObject(region);
    if (!r) return ERROR;
    dc->state.clip = r->region;
  }
  markClipDirty(*dc);
  return clipType(*dc);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  DcObject* dc = dcObject(handle);
  if (!dc) return ERROR;
  ensureClip(*dc).intersect(Rect{left, top, right, bottom});
  markClipDirty(*dc);
  return clipType(*dc);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
  DcObject* dc = dcObject(handle);
  if (!dc) return ERROR;
  ensureClip(*dc).subtract(Rect{left, top, right, bottom});
  markClipDirty(*dc);
  return clipType(*dc);
}

int GetClipBox(HDC handle, RECT* box) {
  DcObject* dc = dcObject(handle);
  if (!dc || !box) return ERROR;
  Rect b = deviceClip(*dc).box().offset(-deviceOriginX(*dc), -deviceOriginY(*dc));
  if (deviceClip(*dc).empty()) b = Rect{};
  *box = b.toRECT();
  return clipType(*dc);
}

BOOL PtVisible(HDC handle, int x, int y) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  return deviceClip(*dc).contains(x + deviceOriginX(*dc), y + deviceOriginY(*dc)) ? TRUE : FALSE;
}

}  // namespace w16
