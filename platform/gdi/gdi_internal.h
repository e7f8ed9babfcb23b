// Inside the drawing module: the objects behind GDI handles, the DC record and its state,
// and the helpers the rasteriser, blitter and text code share. Only gdi and its tests include it.
//
// Invariants:
//  G1. Every live object is in the handle space under its kind; stock objects are never freed.
//  G2. An object's selectCount equals the number of DC states (current and saved by SaveDC)
//      that select it; DeleteObject refuses while it is nonzero.
//  G3. A bitmap is selected into at most one memory DC (selectedIn).
//  G4. A DC's cached clip (device coordinates) is recomputed whenever its origin, visible
//      region, clip region or selected bitmap changes (clipDirty).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/handles.h"
#include "platform/backend/api/font_provider.h"
#include "platform/gdi/surface.h"
#include "win16/gdi.h"

namespace gdi {

// Every kind is deleted through this base (its destructor is virtual).
struct GdiObject {
  GdiObject() = default;
  GdiObject(const GdiObject&) = default;
  GdiObject& operator=(const GdiObject&) = default;
  virtual ~GdiObject() = default;
  bool stock = false;
  int selectCount = 0;
};

struct PenObject : GdiObject {
  int style = 0;
  int width = 1;
  w16::COLORREF color = 0;
};

enum class BrushKind : uint8_t { Solid, Pattern, Null };
struct BrushObject : GdiObject {
  BrushKind kind = BrushKind::Solid;
  w16::COLORREF color = 0;
  Pixel pattern[64] = {};
  bool patternMono = false;  // a monochrome pattern takes the DC's text and background colours
  std::string patternName;   // the bitmap resource it was made from (recordings name it), or ""
};

struct FontObject : GdiObject {
  w16::LOGFONT logfont;
  backend::FontRequest request;
  std::unique_ptr<backend::FontFace> face;  // opened lazily from the current provider
  unsigned providerGeneration = 0;
};

struct BitmapObject : GdiObject {
  Surface surface;
  bool mono = false;
  w16::HDC selectedIn;
  std::string resourceName;  // upper case, for bitmaps from LoadBitmap
};

struct RegionObject : GdiObject {
  Region region;
};

struct IconObject : GdiObject {
  IconImage image;
  bool cursor = false;
};

struct DcState {
  w16::HPEN pen;
  w16::HBRUSH brush;
  w16::HFONT font;
  w16::HBITMAP bitmap;  // memory DCs
  w16::COLORREF textColor = 0x000000;
  w16::COLORREF bkColor = 0xFFFFFF;
  int bkMode = w16::OPAQUE;
  int rop2 = w16::R2_COPYPEN;
  w16::UINT textAlign = 0;
  w16::POINT position;
  w16::POINT brushOrigin;
  std::optional<Region> clip;  // logical coordinates
};

enum class DcKind : uint8_t { Window, Display, Memory };

struct DcObject {
  DcKind kind = DcKind::Memory;
  Surface* surface = nullptr;  // window and display DCs
  int originX = 0;
  int originY = 0;
  std::optional<Region> visible;  // device coordinates; none = the whole surface
  w16::HWND owner;
  DcState state;
  std::vector<DcState> saved;
  Region clipCache;
  bool clipDirty = true;
};

// Handle lookups (null for a wrong or stale handle).
DcObject* dcObject(w16::HDC dc);
PenObject* penObject(w16::HPEN pen);
BrushObject* brushObject(w16::HBRUSH brush);
FontObject* fontObject(w16::HFONT font);
BitmapObject* bitmapObject(w16::HBITMAP bitmap);
RegionObject* regionObject(w16::HRGN region);
IconObject* iconObject(uint16_t handle);  // icons and cursors

// Object creation used across files.
w16::HBITMAP newBitmap(int width, int height, bool mono);
uint16_t registerObject(base::HandleKind kind, GdiObject* object);
void countObject(base::HandleKind kind, int delta);
void traceObject(const char* what, base::HandleKind kind, uint16_t value);  // CORVANE_TRACE=gdi
w16::HBITMAP stockBitmap();
uint16_t createSharedIcon(const IconImage& image, bool cursor);  // permanent, not counted (LoadIcon)

// The surface a DC draws on, and its clip in device coordinates (G4).
Surface* targetSurface(DcObject& dc);
const Region& deviceClip(DcObject& dc);
void markClipDirty(DcObject& dc);
int deviceOriginX(const DcObject& dc);
int deviceOriginY(const DcObject& dc);

// Selection bookkeeping (G2).
void retainObject(uint16_t handle);
void releaseObject(uint16_t handle);

// Pixel operations.
// A monochrome bitmap's pixel is 1 (white) when bright; colours drawn into one read back so.
inline bool monoBit(Pixel p) {
  unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r * 30 + g * 59 + b * 11 >= 128 * 100;
}
Pixel applyRop2(int rop2, Pixel pen, Pixel dest);
Pixel applyRop3(uint8_t rop, Pixel pattern, Pixel source, Pixel dest);
uint8_t rop3FromRop2(int rop2);  // the mix mode as a raster operation on the pattern
Pixel brushPixel(const DcObject& dc, const BrushObject& brush, int deviceX, int deviceY);
// Fills a device rectangle with a brush through a raster operation (high byte of a ROP code).
void fillDeviceRect(DcObject& dc, Rect device, const BrushObject* brush, uint8_t rop3);
void plotPen(DcObject& dc, int deviceX, int deviceY, Pixel pen);  // one pen pixel through ROP2, clipped

// Fonts.
FontObject& selectedFont(DcObject& dc);
backend::FontFace& fontFace(FontObject& font);

// Recording: true when some recorder watches this DC; fill() completes the call's state.
bool recording(DcObject& dc, w16::HDC handle);
void record(DcObject& dc, w16::HDC handle, const char* op, std::vector<int> args,
            const std::string& text = {}, bool usesBrush = false);

}  // namespace gdi
