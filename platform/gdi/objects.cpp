// GDI objects: pens, brushes, fonts, bitmaps, regions, icons in the shared handle space;
// stock objects; selection into DCs with use counts (G2); GetObject; live-object counts.
#include <algorithm>
#include <cstring>
#include <map>

#include "base/trace.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_internal.h"

using namespace w16;

namespace gdi {
namespace {

using base::HandleKind;

struct Counts {
  size_t byKind[32] = {};
};
Counts& counts() {
  static Counts c;
  return c;
}

template <class T>
T* lookup(uint16_t value, HandleKind kind) {
  return static_cast<T*>(base::handleLookup(value, kind));
}

GdiObject* anyObject(uint16_t value) {
  switch (base::handleKind(value)) {
    case HandleKind::Pen:
      return lookup<PenObject>(value, HandleKind::Pen);
    case HandleKind::Brush:
      return lookup<BrushObject>(value, HandleKind::Brush);
    case HandleKind::Font:
      return lookup<FontObject>(value, HandleKind::Font);
    case HandleKind::Bitmap:
      return lookup<BitmapObject>(value, HandleKind::Bitmap);
    case HandleKind::Region:
      return lookup<RegionObject>(value, HandleKind::Region);
    case HandleKind::Icon:
      return lookup<IconObject>(value, HandleKind::Icon);
    case HandleKind::Cursor:
      return lookup<IconObject>(value, HandleKind::Cursor);
    default:
      return nullptr;
  }
}

const char* kindName(HandleKind kind) {
  switch (kind) {
    case HandleKind::Dc:
      return "DC";
    case HandleKind::Pen:
      return "pen";
    case HandleKind::Brush:
      return "brush";
    case HandleKind::Font:
      return "font";
    case HandleKind::Bitmap:
      return "bitmap";
    case HandleKind::Region:
      return "region";
    case HandleKind::Icon:
      return "icon";
    case HandleKind::Cursor:
      return "cursor";
    default:
      return "object";
  }
}

void destroyObject(uint16_t value) {
  HandleKind kind = base::handleKind(value);
  GdiObject* object = anyObject(value);
  if (!object) return;
  traceObject("delete", kind, value);
  base::handleFree(value);
  countObject(kind, -1);
  delete object;
}

// Stock objects, made on first use and never freed (G1).
struct Stock {
  HGDIOBJ objects[20] = {};
  HBITMAP monoBitmap;
  std::vector<GdiObject*> owned;  // keeps the stock objects reachable for the leak checker
};
Stock& stock();

HPEN makePen(int style, int width, COLORREF colour, bool isStock) {
  auto* p = new PenObject;
  p->style = style;
  p->width = std::max(1, width);
  p->color = colour & 0xFFFFFF;
  p->stock = isStock;
  return HPEN(registerObject(HandleKind::Pen, p));
}

HBRUSH makeBrush(BrushKind kind, COLORREF colour, bool isStock) {
  auto* b = new BrushObject;
  b->kind = kind;
  b->color = colour & 0xFFFFFF;
  b->stock = isStock;
  return HBRUSH(registerObject(HandleKind::Brush, b));
}

HFONT makeFont(const LOGFONT& lf, bool isStock) {
  auto* f = new FontObject;
  f->logfont = lf;
  f->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  f->request = mapLogFont(f->logfont);
  f->stock = isStock;
  return HFONT(registerObject(HandleKind::Font, f));
}

LOGFONT stockLogFont(int index) {
  LOGFONT lf;
  switch (index) {
    case OEM_FIXED_FONT:
      lf.lfHeight = 12;
      lf.lfCharSet = OEM_CHARSET;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      std::strcpy(lf.lfFaceName, "Terminal");
      break;
    case ANSI_FIXED_FONT:
      lf.lfHeight = 12;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      std::strcpy(lf.lfFaceName, "Courier");
      break;
    case ANSI_VAR_FONT:
      lf.lfHeight = 12;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      std::strcpy(lf.lfFaceName, "MS Sans Serif");
      break;
    default:  // SYSTEM_FONT
      lf.lfHeight = 16;
      lf.lfWeight = FW_BOLD;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      std::strcpy(lf.lfFaceName, "System");
      break;
  }
  return lf;
}

Stock& stock() {
  static Stock* s = [] {
    auto* st = new Stock;
    st->objects[WHITE_BRUSH] = makeBrush(BrushKind::Solid, 0xFFFFFF, true);
    st->objects[LTGRAY_BRUSH] = makeBrush(BrushKind::Solid, 0xC0C0C0, true);
    st->objects[GRAY_BRUSH] = makeBrush(BrushKind::Solid, 0x808080, true);
    st->objects[DKGRAY_BRUSH] = makeBrush(BrushKind::Solid, 0x404040, true);
    st->objects[BLACK_BRUSH] = makeBrush(BrushKind::Solid, 0x000000, true);
    st->objects[NULL_BRUSH] = makeBrush(BrushKind::Null, 0, true);
    st->objects[WHITE_PEN] = makePen(PS_SOLID, 1, 0xFFFFFF, true);
    st->objects[BLACK_PEN] = makePen(PS_SOLID, 1, 0x000000, true);
    st->objects[NULL_PEN] = makePen(PS_NULL, 1, 0, true);
    for (int f : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT})
      st->objects[f] = makeFont(stockLogFont(f), true);
    auto* bm = new BitmapObject;
    bm->surface = Surface(1, 1, 0xFFFFFF);
    bm->mono = true;
    bm->stock = true;
    st->monoBitmap = HBITMAP(registerObject(HandleKind::Bitmap, bm));
    for (HGDIOBJ o : st->objects)
      if (o) st->owned.push_back(anyObject(o.value));
    st->owned.push_back(bm);
    return st;
  }();
  return *s;
}

}  // namespace

uint16_t registerObject(HandleKind kind, GdiObject* object) {
  uint16_t value = base::handleAllocate(kind, object);
  if (value == 0) {
    delete object;  // the handle space is full: the creator reports 0
    return 0;
  }
  if (!object->stock) countObject(kind, +1);
  traceObject("create", kind, value);
  return value;
}

void traceObject(const char* what, HandleKind kind, uint16_t value) {
  if (!base::traceEnabled("gdi")) return;
  base::trace("gdi", std::string(what) + " " + kindName(kind) + " " + std::to_string(value));
}

void countObject(HandleKind kind, int delta) {
  size_t& n = counts().byKind[size_t(kind) & 31];
  if (delta < 0 && n == 0) return;
  n = size_t(ptrdiff_t(n) + delta);
}

GdiObjectCounts liveObjects() {
  const Counts& c = counts();
  GdiObjectCounts r;
  r.dcs = c.byKind[size_t(HandleKind::Dc)];
  r.pens = c.byKind[size_t(HandleKind::Pen)];
  r.brushes = c.byKind[size_t(HandleKind::Brush)];
  r.fonts = c.byKind[size_t(HandleKind::Font)];
  r.bitmaps = c.byKind[size_t(HandleKind::Bitmap)];
  r.regions = c.byKind[size_t(HandleKind::Region)];
  r.icons = c.byKind[size_t(HandleKind::Icon)];
  r.cursors = c.byKind[size_t(HandleKind::Cursor)];
  return r;
}

std::string checkInvariants() {
  std::map<uint16_t, int> selections;     // G2: object -> DC states selecting it
  std::map<uint16_t, uint16_t> bitmapIn;  // G3: non-stock bitmap -> the DC whose current state has it
  for (uint32_t v = 1; v <= base::kHandleMax; ++v) {
    auto* dc = static_cast<DcObject*>(base::handleLookup(uint16_t(v), HandleKind::Dc));
    if (!dc) continue;
    auto count = [&](const DcState& st) {
      for (uint16_t h : {st.pen.value, st.brush.value, st.font.value, st.bitmap.value})
        if (h) ++selections[h];
    };
    count(dc->state);
    for (const DcState& st : dc->saved) count(st);
    if (BitmapObject* b = bitmapObject(dc->state.bitmap); b && !b->stock) {
      if (bitmapIn.count(dc->state.bitmap.value)) return "G3: a bitmap is selected into two DCs";
      bitmapIn[dc->state.bitmap.value] = uint16_t(v);
      if (b->selectedIn.value != v) return "G3: a bitmap does not know the DC it is selected into";
    }
    if (dc->state.clip && !dc->state.clip->checkInvariants())
      return "R1/R2: a DC's clip region overlaps itself";
  }
  for (uint32_t v = 1; v <= base::kHandleMax; ++v) {
    GdiObject* o = anyObject(uint16_t(v));
    if (!o) continue;
    int expected = selections.count(uint16_t(v)) ? selections[uint16_t(v)] : 0;
    if (o->selectCount != expected)
      return "G2: object " + std::to_string(v) + " counts " + std::to_string(o->selectCount) +
             " selections, not " + std::to_string(expected);
    if (auto* r = regionObject(HRGN(uint16_t(v))); r && !r->region.checkInvariants())
      return "R1/R2: region " + std::to_string(v) + " overlaps itself";
  }
  return "";
}

PenObject* penObject(HPEN h) {
  return lookup<PenObject>(h.value, HandleKind::Pen);
}
BrushObject* brushObject(HBRUSH h) {
  return lookup<BrushObject>(h.value, HandleKind::Brush);
}
FontObject* fontObject(HFONT h) {
  return lookup<FontObject>(h.value, HandleKind::Font);
}
BitmapObject* bitmapObject(HBITMAP h) {
  return lookup<BitmapObject>(h.value, HandleKind::Bitmap);
}
RegionObject* regionObject(HRGN h) {
  return lookup<RegionObject>(h.value, HandleKind::Region);
}
IconObject* iconObject(uint16_t v) {
  if (auto* i = lookup<IconObject>(v, HandleKind::Icon)) return i;
  return lookup<IconObject>(v, HandleKind::Cursor);
}

HBITMAP stockBitmap() {
  return stock().monoBitmap;
}

HBITMAP newBitmap(int width, int height, bool mono) {
  // 16 million pixels (64 MiB) at most: a larger request fails as an out-of-memory would.
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF || int64_t(width) * height > (1 << 24))
    return HBITMAP();
  auto* bm = new BitmapObject;
  bm->surface = Surface(width, height, mono ? 0xFFFFFF : 0x000000);
  bm->mono = mono;
  return HBITMAP(registerObject(HandleKind::Bitmap, bm));
}

void retainObject(uint16_t handle) {
  if (GdiObject* o = anyObject(handle)) ++o->selectCount;
}
void releaseObject(uint16_t handle) {
  if (GdiObject* o = anyObject(handle); o && o->selectCount > 0) --o->selectCount;
}

const Surface* bitmapSurface(HBITMAP bitmap) {
  BitmapObject* b = bitmapObject(bitmap);
  return b ? &b->surface : nullptr;
}

const IconImage* iconImage(HICON icon) {
  auto* i = lookup<IconObject>(icon.value, HandleKind::Icon);
  return i ? &i->image : nullptr;
}
const IconImage* cursorImage(HCURSOR cursor) {
  auto* i = lookup<IconObject>(cursor.value, HandleKind::Cursor);
  return i ? &i->image : nullptr;
}

namespace {
uint16_t makeIcon(const IconImage& image, bool cursor, bool shared = false) {
  if (image.width <= 0 || image.height <= 0 ||
      image.andMask.size() != size_t(image.width) * size_t(image.height) ||
      image.image.width != image.width || image.image.height != image.height)
    return 0;
  auto* i = new IconObject;
  i->image = image;
  i->cursor = cursor;
  i->stock = shared;
  uint16_t h = registerObject(cursor ? HandleKind::Cursor : HandleKind::Icon, i);
  if (h && shared) {
    static auto* keep = new std::vector<IconObject*>;  // shared icons live as long as the process
    keep->push_back(i);
  }
  return h;
}
}  // namespace

uint16_t createSharedIcon(const IconImage& image, bool cursor) {
  return makeIcon(image, cursor, true);
}

HICON createIconFromImage(const IconImage& image) {
  return HICON(makeIcon(image, false));
}
HCURSOR createCursorFromImage(const IconImage& image) {
  return HCURSOR(makeIcon(image, true));
}

}  // namespace gdi

// ---- the surface ----------------------------------------------------------------------
namespace w16 {
using namespace gdi;

HPEN CreatePen(int style, int width, COLORREF colour) {
  return makePen(style, width, colour, false);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  return makeBrush(BrushKind::Solid, colour, false);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObject* bm = bitmapObject(bitmap);
  if (!bm) return HBRUSH();
  HBRUSH h = makeBrush(BrushKind::Pattern, 0, false);
  if (BrushObject* b = brushObject(h)) {
    b->patternMono = bm->mono;
    b->patternName = bm->resourceName;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        Pixel p = bm->surface.at(x % bm->surface.width, y % bm->surface.height);
        b->pattern[y * 8 + x] = bm->mono ? (monoBit(p) ? 0xFFFFFF : 0) : p;  // as the bitmap reads back
      }
  }
  return h;
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > SYSTEM_FONT || index == 9) return HGDIOBJ();
  return stock().objects[index];
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return HFONT();
  return makeFont(*font, false);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, const char* face) {
  LOGFONT lf;
  lf.lfHeight = int16_t(height);
  lf.lfWidth = int16_t(width);
  lf.lfEscapement = int16_t(escapement);
  lf.lfOrientation = int16_t(orientation);
  lf.lfWeight = int16_t(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return makeFont(lf, false);
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* o = anyObject(object.value);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->selectCount > 0) return FALSE;
  destroyObject(object.value);
  return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ object) {
  return anyObject(object.value) ? TRUE : FALSE;
}

int GetObject(HGDIOBJ object, int size, void* out) {
  if (size <= 0 || !out) return 0;
  if (BitmapObject* b = bitmapObject(object.as<HBITMAP>())) {
    BITMAP bm;
    bm.bmWidth = int16_t(b->surface.width);
    bm.bmHeight = int16_t(b->surface.height);
    bm.bmBitsPixel = b->mono ? 1 : 32;
    bm.bmWidthBytes = int16_t(b->mono ? ((b->surface.width + 15) / 16) * 2 : b->surface.width * 4);
    int n = std::min<int>(size, sizeof(BITMAP));
    std::memcpy(out, &bm, size_t(n));
    return n;
  }
  if (FontObject* f = fontObject(object.as<HFONT>())) {
    int n = std::min<int>(size, sizeof(LOGFONT));
    std::memcpy(out, &f->logfont, size_t(n));
    return n;
  }
  return 0;
}

// Icons and cursors loaded from resources are shared: destroying one succeeds and does nothing.
BOOL DestroyIcon(HICON icon) {
  IconObject* i = lookup<IconObject>(icon.value, HandleKind::Icon);
  if (!i) return FALSE;
  if (!i->stock) destroyObject(icon.value);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) {
  IconObject* i = lookup<IconObject>(cursor.value, HandleKind::Cursor);
  if (!i) return FALSE;
  if (!i->stock) destroyObject(cursor.value);
  return TRUE;
}

HICON CopyIcon(HINSTANCE, HICON icon) {
  const IconImage* image = iconImage(icon);
  return image ? createIconFromImage(*image) : HICON();
}

// ---- regions ----------------------------------------------------------------------
namespace {
int regionType(const Region& r) {
  if (r.empty()) return NULLREGION;
  return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* r = new RegionObject;
  r->region = Region(
      Rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return HRGN(registerObject(HandleKind::Region, r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return HRGN();
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
  RegionObject* d = regionObject(dest);
  RegionObject* a = regionObject(source1);
  RegionObject* b = regionObject(source2);
  if (!d || !a || (mode != RGN_COPY && !b)) return ERROR;
  Region result = a->region;
  switch (mode) {
    case RGN_AND:
      result.intersect(b->region);
      break;
    case RGN_OR:
      result.unite(b->region);
      break;
    case RGN_DIFF:
      result.subtract(b->region);
      break;
    case RGN_XOR: {
      Region other = b->region;
      other.subtract(a->region);
      result.subtract(b->region);
      result.unite(other);
      break;
    }
    case RGN_COPY:
      break;
    default:
      return ERROR;
  }
  d->region = std::move(result);
  return regionType(d->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  RegionObject* r = regionObject(region);
  if (!r) return ERROR;
  r->region.offset(dx, dy);
  return regionType(r->region);
}

int GetRgnBox(HRGN region, RECT* box) {
  RegionObject* r = regionObject(region);
  if (!r || !box) return ERROR;
  *box = r->region.box().toRECT();
  return regionType(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  RegionObject* r = regionObject(region);
  return r && r->region.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  RegionObject* r = regionObject(region);
  return r && rect && r->region.intersects(Rect::from(*rect)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  RegionObject* ra = regionObject(a);
  RegionObject* rb = regionObject(b);
  return ra && rb && ra->region.sameArea(rb->region) ? TRUE : FALSE;
}

}  // namespace w16
