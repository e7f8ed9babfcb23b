#include "base/handles.h"

#include <gtest/gtest.h>

#include <set>

using namespace base;

TEST(HandleSpace, KindsAreCheckedAndFreedValuesAreQuarantined) {
  int window = 0, brush = 0;
  uint16_t w = handleAllocate(HandleKind::Window, &window);
  uint16_t b = handleAllocate(HandleKind::Brush, &brush);
  ASSERT_NE(w, 0);
  ASSERT_NE(b, w);
  EXPECT_LE(w, kHandleMax);
  EXPECT_EQ(handleLookup(w, HandleKind::Window), &window);
  EXPECT_EQ(handleLookup(b, HandleKind::Window), nullptr);
  EXPECT_EQ(handleKind(b), HandleKind::Brush);
  handleFree(w);
  EXPECT_EQ(handleLookup(w, HandleKind::Window), nullptr);
  // The freed value is not handed out again before many other allocations.
  std::set<uint16_t> next;
  for (int i = 0; i < 1000; ++i) next.insert(handleAllocate(HandleKind::Other, nullptr));
  EXPECT_EQ(next.count(w), 0u);
  for (uint16_t v : next) handleFree(v);
  handleFree(b);
}

TEST(HandleSpace, ExhaustionReturnsZeroAndFreeingRecovers) {
  std::vector<uint16_t> all;
  for (;;) {
    uint16_t v = handleAllocate(HandleKind::Other, nullptr);
    if (v == 0) break;
    all.push_back(v);
  }
  EXPECT_GE(all.size(), size_t(kHandleMax) - 16);
  EXPECT_EQ(handleFreeCount(), 0u);
  handleFree(all.back());
  EXPECT_NE(handleAllocate(HandleKind::Other, nullptr), 0);
  for (uint16_t v : all) handleFree(v);
}
