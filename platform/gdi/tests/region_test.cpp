// Rectangle-list regions against a pixel-grid oracle: random unions, differences and
// intersections keep the list disjoint and cover exactly the oracle's pixels.
#include <gtest/gtest.h>

#include <random>

#include "platform/gdi/surface.h"

using gdi::Rect;
using gdi::Region;

namespace {

constexpr int N = 24;
using Grid = std::array<std::array<bool, N>, N>;

Grid gridOf(const Region& r) {
  Grid g{};
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) g[y][x] = r.contains(x, y);
  return g;
}

TEST(Region, RandomOperationsMatchAPixelOracle) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, N);
  for (int round = 0; round < 200; ++round) {
    Region region;
    Grid oracle{};
    for (int step = 0; step < 12; ++step) {
      int a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
      Rect r{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
      int op = int(rng() % 3);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) oracle[y][x] = op == 0 ? true : op == 1 ? false : oracle[y][x];
      if (op == 2)
        for (int y = 0; y < N; ++y)
          for (int x = 0; x < N; ++x)
            if (!r.contains(x, y)) oracle[y][x] = false;
      if (op == 0)
        region.unite(r);
      else if (op == 1)
        region.subtract(r);
      else
        region.intersect(r);
      ASSERT_TRUE(region.checkInvariants()) << "round " << round << " step " << step;
      ASSERT_EQ(gridOf(region), oracle) << "round " << round << " step " << step;
    }
  }
}

TEST(Region, SameAreaIgnoresHowTheRectanglesAreCut) {
  Region a(Rect{0, 0, 4, 4});
  Region b(Rect{0, 0, 2, 4});
  b.unite(Rect{2, 0, 4, 4});
  EXPECT_TRUE(a.sameArea(b));
  EXPECT_EQ(b.box(), (Rect{0, 0, 4, 4}));
  b.subtract(Rect{3, 3, 4, 4});
  EXPECT_FALSE(a.sameArea(b));
  EXPECT_EQ(b.area(), 15);
  Region empty(Rect{5, 5, 5, 9});
  EXPECT_TRUE(empty.empty());
}

TEST(Region, SurfaceCallsCombineAndReportTypes) {
  using namespace w16;
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
  RECT box;
  GetRgnBox(d, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(d, 7, 7));
  EXPECT_TRUE(PtInRegion(d, 12, 12));
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(d, a, HRGN(), RGN_OR), ERROR);
  EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
  RECT probe{105, 1, 106, 2};
  EXPECT_TRUE(RectInRegion(a, &probe));
  for (HRGN r : {a, b, d}) EXPECT_TRUE(DeleteObject(r));
}

}  // namespace
