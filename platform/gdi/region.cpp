// Rectangles and rectangle-list regions: union, difference and intersection keep the list
// disjoint (R1) and free of empty rectangles (R2), so clipping can walk it rectangle by rectangle.
#include <algorithm>

#include "platform/gdi/surface.h"

namespace gdi {

Rect Rect::intersect(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.empty()) return Rect{};
  return r;
}

w16::RECT Rect::toRECT() const {
  return w16::RECT{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
}

Region::Region(const Rect& r) {
  if (!r.empty()) rects_.push_back(r);
}

Rect Region::box() const {
  if (rects_.empty()) return Rect{};
  Rect b = rects_.front();
  for (const Rect& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::contains(int x, int y) const {
  for (const Rect& r : rects_)
    if (r.contains(x, y)) return true;
  return false;
}

bool Region::intersects(const Rect& rect) const {
  for (const Rect& r : rects_)
    if (!r.intersect(rect).empty()) return true;
  return false;
}

namespace {
// Pieces of a that lie outside b (at most four).
void subtractInto(const Rect& a, const Rect& b, std::vector<Rect>& out) {
  Rect i = a.intersect(b);
  if (i.empty()) {
    out.push_back(a);
    return;
  }
  if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}
}  // namespace

void Region::subtract(const Rect& r) {
  if (r.empty()) return;
  std::vector<Rect> out;
  out.reserve(rects_.size() + 4);
  for (const Rect& a : rects_) subtractInto(a, r, out);
  rects_ = std::move(out);
}

void Region::subtract(const Region& r) {
  for (const Rect& b : r.rects_) subtract(b);
}

void Region::unite(const Rect& r) {
  if (r.empty()) return;
  // Add only the parts of r not yet covered, so the list stays disjoint.
  std::vector<Rect> pieces{r};
  for (const Rect& a : rects_) {
    std::vector<Rect> next;
    for (const Rect& p : pieces) subtractInto(p, a, next);
    pieces = std::move(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::unite(const Region& r) {
  for (const Rect& a : r.rects_) unite(a);
}

void Region::intersect(const Rect& r) {
  std::vector<Rect> out;
  for (const Rect& a : rects_) {
    Rect i = a.intersect(r);
    if (!i.empty()) out.push_back(i);
  }
  rects_ = std::move(out);
}

void Region::intersect(const Region& r) {
  std::vector<Rect> out;
  for (const Rect& a : rects_)
    for (const Rect& b : r.rects_) {
      Rect i = a.intersect(b);
      if (!i.empty()) out.push_back(i);
    }
  rects_ = std::move(out);
}

void Region::offset(int dx, int dy) {
  for (Rect& r : rects_) r = r.offset(dx, dy);
}

double Region::area() const {
  double a = 0;
  for (const Rect& r : rects_) a += double(r.right - r.left) * double(r.bottom - r.top);
  return a;
}

bool Region::sameArea(const Region& other) const {
  Region a = *this;
  a.subtract(other);
  Region b = other;
  b.subtract(*this);
  return a.empty() && b.empty();
}

bool Region::checkInvariants() const {
  for (size_t i = 0; i < rects_.size(); ++i) {
    if (rects_[i].empty()) return false;
    for (size_t j = i + 1; j < rects_.size(); ++j)
      if (!rects_[i].intersect(rects_[j]).empty()) return false;
  }
  return true;
}

}  // namespace gdi
