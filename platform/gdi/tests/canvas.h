// Test fixture: a memory DC on a small 32-bit bitmap, with the pixels read back as rows of
// characters ('.' white, '#' black, 'r' red, 'g' green, 'b' blue, 'y' grey, '?' anything else).
#pragma once

#include <string>
#include <vector>

#include "win16/gdi.h"

namespace gditest {

inline char colourChar(w16::COLORREF c) {
  switch (c) {
    case 0xFFFFFF:
      return '.';
    case 0x000000:
      return '#';
    case 0x0000FF:
      return 'r';
    case 0x00FF00:
      return 'g';
    case 0xFF0000:
      return 'b';
    case 0x808080:
      return 'y';
    default:
      return '?';
  }
}

struct Canvas {
  w16::HDC dc;
  w16::HBITMAP bitmap;
  w16::HBITMAP old;
  int width, height;

  Canvas(int w, int h, w16::COLORREF fill = 0xFFFFFF) : width(w), height(h) {
    dc = w16::CreateCompatibleDC(w16::HDC());
    bitmap = w16::CreateBitmap(w, h, 1, 32, nullptr);
    old = w16::SelectObject(dc, bitmap);
    w16::HBRUSH b = w16::CreateSolidBrush(fill);
    w16::RECT all{0, 0, int16_t(w), int16_t(h)};
    w16::FillRect(dc, &all, b);
    w16::DeleteObject(b);
  }
  ~Canvas() {
    w16::SelectObject(dc, old);
    w16::DeleteObject(bitmap);
    w16::DeleteDC(dc);
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> r;
    for (int y = 0; y < height; ++y) {
      std::string line;
      for (int x = 0; x < width; ++x) line += colourChar(w16::GetPixel(dc, x, y));
      r.push_back(line);
    }
    return r;
  }
  int count(w16::COLORREF c) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += w16::GetPixel(dc, x, y) == c;
    return n;
  }
};

}  // namespace gditest
