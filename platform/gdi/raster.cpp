// The rasteriser: raster operations, pens through ROP2, brushes with their origin, lines
// (end point excluded), rectangles and fills (right and bottom excluded), ellipses, polygons,
// frames, inversion, focus rectangles, PatBlt and single pixels. Coordinates are logical;
// device = logical + the DC's origin; everything is clipped to the DC's device clip.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

using namespace w16;

namespace gdi {

Pixel applyRop2(int rop2, Pixel pen, Pixel dest) {
  // R2 code - 1 is a truth table over (pen, dest): bit (2 * P + D).
  unsigned t = unsigned(rop2 - 1) & 15;
  Pixel r = 0;
  if (t & 1) r |= ~pen & ~dest;
  if (t & 2) r |= ~pen & dest;
  if (t & 4) r |= pen & ~dest;
  if (t & 8) r |= pen & dest;
  return r & 0xFFFFFF;
}

Pixel applyRop3(uint8_t rop, Pixel p, Pixel s, Pixel d) {
  switch (rop) {  // the common ones directly
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0x00:
      return 0;
    case 0xFF:
      return 0xFFFFFF;
    case 0x88:
      return s & d;
    case 0xEE:
      return s | d;
    case 0x66:
      return s ^ d;
    case 0x33:
      return ~s & 0xFFFFFF;
    case 0x55:
      return ~d & 0xFFFFFF;
    case 0x5A:
      return p ^ d;
    default:
      break;
  }
  // The ROP byte is a truth table over (pattern, source, dest): bit (4 * P + 2 * S + D).
  Pixel r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(rop & (1u << i))) continue;
    Pixel term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= term;
  }
  return r & 0xFFFFFF;
}

uint8_t rop3FromRop2(int rop2) {
  // The same truth table over (pattern, dest), with the source ignored.
  unsigned t = unsigned(rop2 - 1) & 15;
  uint8_t rop = 0;
  for (unsigned i = 0; i < 8; ++i) {
    unsigned p = (i >> 2) & 1, d = i & 1;
    if ((t >> (2 * p + d)) & 1) rop |= uint8_t(1u << i);
  }
  return rop;
}

Pixel brushPixel(const DcObject& dc, const BrushObject& brush, int deviceX, int deviceY) {
  if (brush.kind == BrushKind::Solid) return pixelFromColor(brush.color);
  // Pattern: 8x8 aligned to the DC origin plus the brush origin.
  int lx = deviceX - deviceOriginX(dc) - dc.state.brushOrigin.x;
  int ly = deviceY - deviceOriginY(dc) - dc.state.brushOrigin.y;
  Pixel p = brush.pattern[(ly & 7) * 8 + (lx & 7)];
  if (brush.patternMono)  // black bits take the text colour, white bits the background colour
    return p == 0 ? pixelFromColor(dc.state.textColor) : pixelFromColor(dc.state.bkColor);
  return p;
}

void fillDeviceRect(DcObject& dc, Rect device, const BrushObject* brush, uint8_t rop3) {
  Surface* s = targetSurface(dc);
  if (!s || device.empty()) return;
  if (brush && brush->kind == BrushKind::Null) return;
  for (const Rect& clip : deviceClip(dc).rects()) {
    Rect r = device.intersect(clip);
    if (r.empty()) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      Pixel* row = &s->pixels[size_t(y) * size_t(s->width)];
      if (rop3 == 0xF0 && brush && brush->kind == BrushKind::Solid) {
        std::fill(row + r.left, row + r.right, pixelFromColor(brush->color));
        continue;
      }
      for (int x = r.left; x < r.right; ++x) {
        Pixel pat = brush ? brushPixel(dc, *brush, x, y) : 0;
        row[x] = applyRop3(rop3, pat, 0, row[x]);
      }
    }
  }
}

void plotPen(DcObject& dc, int x, int y, Pixel pen) {
  Surface* s = targetSurface(dc);
  if (!s || !deviceClip(dc).contains(x, y)) return;
  Pixel& d = s->at(x, y);
  d = applyRop2(dc.state.rop2, pen, d);
}

namespace {

struct PenInfo {
  bool null = false;
  int width = 1;
  Pixel color = 0;
};

PenInfo currentPen(DcObject& dc) {
  PenInfo info;
  if (PenObject* p = penObject(dc.state.pen)) {
    info.null = p->style == PS_NULL;
    info.width = p->width;
    info.color = pixelFromColor(p->color);
  }
  return info;
}

BrushObject* currentBrush(DcObject& dc) {
  return brushObject(dc.state.brush);
}

// Pen pixels over a device rectangle through ROP2, visiting only its clipped part.
void penRect(DcObject& dc, Rect r, Pixel pen) {
  Surface* s = targetSurface(dc);
  if (!s) return;
  for (const Rect& clip : deviceClip(dc).rects()) {
    Rect part = r.intersect(clip);
    for (int y = part.top; y < part.bottom; ++y)
      for (int x = part.left; x < part.right; ++x) {
        Pixel& d = s->at(x, y);
        d = applyRop2(dc.state.rop2, pen, d);
      }
  }
}

// A pen dot: 1 pixel, or a width x width square centred on the point for wide pens.
void penDot(DcObject& dc, const PenInfo& pen, int x, int y) {
  if (pen.width <= 1) {
    plotPen(dc, x, y, pen.color);
    return;
  }
  int h = pen.width / 2;
  penRect(dc, Rect{x - h, y - h, x - h + pen.width, y - h + pen.width}, pen.color);
}

// Bresenham from (x0, y0) towards (x1, y1), the end point excluded (device coordinates).
void drawLine(DcObject& dc, const PenInfo& pen, int x0, int y0, int x1, int y1) {
  if (pen.null) return;
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  while (!(x == x1 && y == y1)) {
    penDot(dc, pen, x, y);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

Rect normalized(int left, int top, int right, int bottom) {
  return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

Rect toDevice(const DcObject& dc, Rect r) {
  return r.offset(deviceOriginX(dc), deviceOriginY(dc));
}

std::vector<int> pointArgs(const POINT* points, int count) {
  std::vector<int> args;
  for (int i = 0; i < count; ++i) args.insert(args.end(), {points[i].x, points[i].y});
  return args;
}

// Fills the spans of an inside test over a device box with the brush, then outlines with the pen.
template <class Inside>
void fillShape(DcObject& dc, Rect box, Inside inside, bool outline) {
  Surface* s = targetSurface(dc);
  if (!s) return;
  BrushObject* brush = currentBrush(dc);
  PenInfo pen = currentPen(dc);
  const Region& clip = deviceClip(dc);
  Rect b = box.intersect(clip.box());
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) {
      if (!inside(x, y) || !clip.contains(x, y)) continue;
      bool edge = outline && !pen.null &&
                  (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1));
      if (edge) {
        plotPen(dc, x, y, pen.color);
      } else if (brush && brush->kind != BrushKind::Null) {
        Pixel& d = s->at(x, y);
        d = applyRop2(dc.state.rop2, brushPixel(dc, *brush, x, y), d);
      }
    }
}

}  // namespace

// ---- recording ----------------------------------------------------------------------
}  // namespace gdi

namespace w16 {
using namespace gdi;

DWORD MoveTo(HDC handle, int x, int y) {
  DcObject* dc = dcObject(handle);
  if (!dc) return 0;
  record(*dc, handle, "MoveTo", {x, y});
  POINT old = dc->state.position;
  dc->state.position = POINT{int16_t(x), int16_t(y)};
  return DWORD(MAKELONG(WORD(old.x), WORD(old.y)));
}

BOOL LineTo(HDC handle, int x, int y) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  record(*dc, handle, "LineTo", {dc->state.position.x, dc->state.position.y, x, y});
  int ox = deviceOriginX(*dc), oy = deviceOriginY(*dc);
  drawLine(*dc, currentPen(*dc), dc->state.position.x + ox, dc->state.position.y + oy, x + ox, y + oy);
  dc->state.position = POINT{int16_t(x), int16_t(y)};
  return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  DcObject* dc = dcObject(handle);
  if (!dc || !points || count < 2) return FALSE;
  record(*dc, handle, "Polyline", pointArgs(points, count));
  int ox = deviceOriginX(*dc), oy = deviceOriginY(*dc);
  PenInfo pen = currentPen(*dc);
  for (int i = 1; i < count; ++i)
    drawLine(*dc, pen, points[i - 1].x + ox, points[i - 1].y + oy, points[i].x + ox, points[i].y + oy);
  return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  DcObject* dc = dcObject(handle);
  if (!dc || !points || count < 2) return FALSE;
  record(*dc, handle, "Polygon", pointArgs(points, count), {}, true);
  int ox = deviceOriginX(*dc), oy = deviceOriginY(*dc);
  // Alternate fill at pixel centres.
  Rect box{0x7FFF, 0x7FFF, -0x8000, -0x8000};
  for (int i = 0; i < count; ++i) {
    box.left = std::min<int>(box.left, points[i].x + ox);
    box.top = std::min<int>(box.top, points[i].y + oy);
    box.right = std::max<int>(box.right, points[i].x + ox + 1);
    box.bottom = std::max<int>(box.bottom, points[i].y + oy + 1);
  }
  auto inside = [&](int x, int y) {
    double px = x + 0.5 - ox, py = y + 0.5 - oy;
    bool in = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
      double xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
  fillShape(*dc, box, inside, false);
  PenInfo pen = currentPen(*dc);
  for (int i = 0; i < count; ++i) {
    const POINT& a = points[i];
    const POINT& b = points[(i + 1) % count];
    drawLine(*dc, pen, a.x + ox, a.y + oy, b.x + ox, b.y + oy);
  }
  return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  record(*dc, handle, "Rectangle", {left, top, right, bottom}, {}, true);
  Rect r = toDevice(*dc, normalized(left, top, right, bottom));
  PenInfo pen = currentPen(*dc);
  int w = pen.null ? 0 : pen.width;
  // Interior with the brush, then the pen frame inside the rectangle.
  Rect inner{r.left + w, r.top + w, r.right - w, r.bottom - w};
  fillDeviceRect(*dc, inner, currentBrush(*dc), rop3FromRop2(dc->state.rop2));
  if (w == 0 || r.empty()) return TRUE;
  // Four bands that do not overlap, so XOR pens touch each pixel once.
  int tw = std::min(w, (r.bottom - r.top + 1) / 2), lw = std::min(w, (r.right - r.left + 1) / 2);
  penRect(*dc, Rect{r.left, r.top, r.right, r.top + tw}, pen.color);
  if (r.bottom - tw > r.top + tw)
    penRect(*dc, Rect{r.left, r.bottom - tw, r.right, r.bottom}, pen.color);
  else if (r.bottom - r.top > tw)
    penRect(*dc, Rect{r.left, r.top + tw, r.right, r.bottom}, pen.color);
  penRect(*dc, Rect{r.left, r.top + tw, r.left + lw, r.bottom - tw}, pen.color);
  if (r.right - lw > r.left + lw)
    penRect(*dc, Rect{r.right - lw, r.top + tw, r.right, r.bottom - tw}, pen.color);
  return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  record(*dc, handle, "Ellipse", {left, top, right, bottom}, {}, true);
  Rect r = toDevice(*dc, normalized(left, top, right, bottom));
  if (r.empty()) return TRUE;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  auto inside = [&](int x, int y) {
    if (!r.contains(x, y)) return false;
    double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
  fillShape(*dc, r, inside, true);
  return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  DcObject* dc = dcObject(handle);
  BrushObject* b = brushObject(brush);
  if (!dc || !rect || !b) return 0;
  if (recording(*dc, handle)) {
    HBRUSH old = dc->state.brush;
    dc->state.brush = brush;  // the recorded call shows the brush it filled with
    record(*dc, handle, "FillRect", {rect->left, rect->top, rect->right, rect->bottom}, {}, true);
    dc->state.brush = old;
  }
  fillDeviceRect(*dc, toDevice(*dc, Rect::from(*rect)), b, 0xF0);
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  DcObject* dc = dcObject(handle);
  BrushObject* b = brushObject(brush);
  if (!dc || !rect || !b) return 0;
  if (recording(*dc, handle)) {
    HBRUSH old = dc->state.brush;
    dc->state.brush = brush;
    record(*dc, handle, "FrameRect", {rect->left, rect->top, rect->right, rect->bottom}, {}, true);
    dc->state.brush = old;
  }
  Rect r = toDevice(*dc, Rect::from(*rect));
  if (r.empty()) return 1;
  fillDeviceRect(*dc, {r.left, r.top, r.right, r.top + 1}, b, 0xF0);
  fillDeviceRect(*dc, {r.left, r.bottom - 1, r.right, r.bottom}, b, 0xF0);
  fillDeviceRect(*dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, b, 0xF0);
  fillDeviceRect(*dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, b, 0xF0);
  return 1;
}

void InvertRect(HDC handle, const RECT* rect) {
  DcObject* dc = dcObject(handle);
  if (!dc || !rect) return;
  record(*dc, handle, "InvertRect", {rect->left, rect->top, rect->right, rect->bottom});
  fillDeviceRect(*dc, toDevice(*dc, Rect::from(*rect)), nullptr, 0x55);
}

void DrawFocusRect(HDC handle, const RECT* rect) {
  DcObject* dc = dcObject(handle);
  if (!dc || !rect) return;
  record(*dc, handle, "DrawFocusRect", {rect->left, rect->top, rect->right, rect->bottom});
  Surface* s = targetSurface(*dc);
  Rect r = Rect::from(*rect);
  if (!s || r.empty()) return;
  int ox = deviceOriginX(*dc), oy = deviceOriginY(*dc);
  const Region& clip = deviceClip(*dc);
  // Every other pixel of the one-pixel frame, XOR-ed, so a second call erases the first.
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) != 0) return;
    int dx = x + ox, dy = y + oy;
    if (clip.contains(dx, dy)) s->at(dx, dy) ^= 0xFFFFFF;
  };
  for (int x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  record(*dc, handle, "PatBlt", {x, y, width, height, int(rop)}, {}, true);
  Rect r = toDevice(*dc, normalized(x, y, x + width, y + height));
  fillDeviceRect(*dc, r, currentBrush(*dc), uint8_t((rop >> 16) & 0xFF));
  return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
  DcObject* dc = dcObject(handle);
  if (!dc) return CLR_INVALID;
  record(*dc, handle, "SetPixel", {x, y, int(colour)});
  Surface* s = targetSurface(*dc);
  int dx = x + deviceOriginX(*dc), dy = y + deviceOriginY(*dc);
  if (!s || !deviceClip(*dc).contains(dx, dy)) return CLR_INVALID;
  BitmapObject* b = dc->kind == DcKind::Memory ? bitmapObject(dc->state.bitmap) : nullptr;
  Pixel p = pixelFromColor(colour);
  if (b && b->mono) p = monoBit(p) ? 0xFFFFFF : 0;
  s->at(dx, dy) = p;
  return colorFromPixel(p);
}

COLORREF GetPixel(HDC handle, int x, int y) {
  DcObject* dc = dcObject(handle);
  if (!dc) return CLR_INVALID;
  Surface* s = targetSurface(*dc);
  int dx = x + deviceOriginX(*dc), dy = y + deviceOriginY(*dc);
  if (!s || !deviceClip(*dc).contains(dx, dy)) return CLR_INVALID;
  BitmapObject* b = dc->kind == DcKind::Memory ? bitmapObject(dc->state.bitmap) : nullptr;
  if (b && b->mono) return monoBit(s->at(dx, dy)) ? 0xFFFFFF : 0;
  return colorFromPixel(s->at(dx, dy));
}

}  // namespace w16
