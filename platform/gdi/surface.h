// What the window manager and the back ends need of the drawing module: the 32-bit
// Surface that the screen framebuffer and every bitmap use, rectangle-list regions,
// window DCs drawing onto a surface, icon and cursor images, and live-object counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win16/gdi.h"

namespace gdi {

// A pixel is 0x00RRGGBB (the byte order of SDL's ARGB8888 and of PNG rows after a swap).
using Pixel = uint32_t;
constexpr Pixel pixelFromColor(w16::COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr w16::COLORREF colorFromPixel(Pixel p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// Row-major pixels, width * height, no padding.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  Surface() = default;
  Surface(int w, int h, Pixel fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  Pixel& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  Pixel at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A rectangle in 32-bit coordinates, right and bottom exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect intersect(const Rect& o) const;
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend bool operator==(const Rect&, const Rect&) = default;
  static Rect from(const w16::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
  w16::RECT toRECT() const;
};

// A region as a list of disjoint, non-empty rectangles.
// Invariant R1: no two rectangles overlap; R2: none is empty (checkInvariants tests both).
class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r);
  const std::vector<Rect>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  Rect box() const;  // bounding box, empty when the region is
  bool contains(int x, int y) const;
  bool intersects(const Rect& r) const;
  void unite(const Rect& r);
  void unite(const Region& r);
  void subtract(const Rect& r);
  void subtract(const Region& r);
  void intersect(const Rect& r);
  void intersect(const Region& r);
  void offset(int dx, int dy);
  double area() const;                       // pixel count, for tests and equality
  bool sameArea(const Region& other) const;  // covers exactly the same pixels
  bool checkInvariants() const;

 private:
  std::vector<Rect> rects_;
};

// A DC that draws onto a window's part of a surface: logical (0, 0) is at (originX, originY)
// of the surface; drawing is clipped to `visible` (surface coordinates), further narrowed by
// the clip region the caller selects. The window manager makes one for GetDC, GetWindowDC and
// BeginPaint (visible = the window's visible region, intersected with the update region for a
// paint), and deletes it with destroyWindowDC at ReleaseDC or EndPaint. Recorders watching the
// owner record its calls; memory DCs made from it inherit the owner.
struct WindowDcSpec {
  Surface* surface = nullptr;
  int originX = 0;
  int originY = 0;
  Region visible;
  w16::HWND owner;
};
w16::HDC createWindowDC(const WindowDcSpec& spec);
bool destroyWindowDC(w16::HDC dc);  // also for CreateDC("DISPLAY") DCs
// For a kept DC (CS_OWNDC): move it or change what it may touch; selected objects stay.
void setWindowDcOrigin(w16::HDC dc, int originX, int originY);
void setWindowDcVisible(w16::HDC dc, const Region& visible);
w16::HWND dcOwner(w16::HDC dc);
Surface* dcSurface(w16::HDC dc);  // the screen surface or the selected bitmap's pixels

// The surface CreateDC("DISPLAY") and GetDeviceCaps describe; set once by the window manager.
void setScreenSurface(Surface* screen, int numColors);
Surface* screenSurface();

// Copies width x height pixels of `source` from (srcX, srcY) to (x, y) of the DC, through its
// origin and clip, as a SRCCOPY blit would; not recorded (the caller records its own call).
// For libraries that keep pictures as surfaces (the imaging library). False for a bad DC.
bool drawSurface(w16::HDC dc, int x, int y, const Surface& source, int srcX, int srcY, int width, int height);

// Pixels of a bitmap (its surface) and the images of an icon or cursor, for the window
// manager (iconic windows) and the back ends (cursor images). Null for a bad handle.
const Surface* bitmapSurface(w16::HBITMAP bitmap);
struct IconImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint8_t> andMask;  // width * height, 1 = keep the screen pixel
  Surface image;                 // XOR image
};
const IconImage* iconImage(w16::HICON icon);
const IconImage* cursorImage(w16::HCURSOR cursor);
w16::HICON createIconFromImage(const IconImage& image);
w16::HCURSOR createCursorFromImage(const IconImage& image);

// Live GDI objects by kind (stock objects excluded), so tests can see leaks.
struct GdiObjectCounts {
  size_t dcs = 0, pens = 0, brushes = 0, fonts = 0, bitmaps = 0, regions = 0, icons = 0, cursors = 0;
  size_t total() const { return dcs + pens + brushes + fonts + bitmaps + regions + icons + cursors; }
};
GdiObjectCounts liveObjects();

// Checks the module's invariants (selection counts, one DC per bitmap, region lists);
// returns a description of the first broken one, or "" when all hold. For tests.
std::string checkInvariants();

}  // namespace gdi
