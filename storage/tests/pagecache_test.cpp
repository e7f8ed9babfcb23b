// The page cache: replacement of the least recently used buffer with write-back, ties
// after the use counter wrapped, flush and drop per file, fresh re-reads in place, pinned
// buffers, and pages past the end of a file.
#include "storage/pagecache.h"

#include <gtest/gtest.h>

#include "funcky/funcky.h"
#include "keyed_fixture.h"
#include "testsupport/testsupport.h"

namespace storage {
namespace {

using testsupport::TempDrive;

class PageCacheTest : public keyedtest::CacheTest {
 protected:
  void SetUp() override {
    keyedtest::CacheTest::SetUp();
    handle = funcky::fileCreate(drive.path("P.DAT").c_str(), 0);
    ASSERT_GE(handle, 0);
    // Page p of the file holds the byte p + 1 throughout.
    for (uint32_t page = 0; page < 30; ++page) {
      std::vector<uint8_t> bytes(kPageSize, uint8_t(page + 1));
      ASSERT_EQ(funcky::fileWrite(handle, bytes.data(), kPageSize), int32_t(kPageSize));
    }
  }
  void TearDown() override {
    dropPages(handle);
    (void)funcky::fileClose(handle);
    keyedtest::CacheTest::TearDown();
  }

 public:
  uint8_t onDisk(uint32_t page) {
    return keyedtest::hostBytes(drive.hostPath("P.DAT")).at(page * kPageSize + 7);
  }

  TempDrive drive;
  int handle = -1;
};

TEST_F(PageCacheTest, ReplacementWriteBackAndFlush) {
  struct Case {
    const char* name;
    void (*run)(PageCacheTest&);
  } cases[] = {
      {"a 21st page replaces the least recently used, written first when changed",
       [](PageCacheTest& t) {
         PageBuffer* first = getPage(t.handle, 0, PageMode::Normal, PageChange::Mark);
         first->data[7] = 0xAA;
         for (uint32_t page = 1; page < 20; ++page)
           (void)getPage(t.handle, page, PageMode::Normal, PageChange::Keep);
         (void)getPage(t.handle, 3, PageMode::Normal, PageChange::Keep);  // page 3 is recent now
         EXPECT_EQ(t.onDisk(0), 1);
         const uint64_t writes = pageCacheStats().writes;
         PageBuffer* extra = getPage(t.handle, 20, PageMode::Normal, PageChange::Keep);
         EXPECT_EQ(extra, first);  // same buffer, reused
         EXPECT_EQ(extra->data[7], 21);
         EXPECT_EQ(pageCacheStats().writes, writes + 1);
         EXPECT_EQ(t.onDisk(0), 0xAA);
         EXPECT_EQ(pageBufferIndex(t.handle, 0), -1);
         (void)getPage(t.handle, 21, PageMode::Normal, PageChange::Keep);  // replaces page 1 (clean)
         EXPECT_EQ(pageBufferIndex(t.handle, 1), -1);
         EXPECT_EQ(pageCacheStats().writes, writes + 1);
         EXPECT_GE(pageBufferIndex(t.handle, 3), 0);
       }},
      {"equal stamps after the counter wrapped: the lower-numbered buffer goes",
       [](PageCacheTest& t) {
         for (uint32_t page = 0; page < 20; ++page)
           (void)getPage(t.handle, page, PageMode::Normal, PageChange::Keep);
         setPageUseCounter(0xFFFF'FFFF);
         (void)getPage(t.handle, 9, PageMode::Normal, PageChange::Keep);  // stamp 2^32-1, the counter wraps
         EXPECT_EQ(pageUseCounter(), 0u);
         setPageUseCounter(0);
         (void)getPage(t.handle, 4, PageMode::Normal, PageChange::Keep);  // stamp 0
         setPageUseCounter(0);
         (void)getPage(t.handle, 2, PageMode::Normal, PageChange::Keep);  // stamp 0 too
         const int lower = pageBufferIndex(t.handle, 2);
         ASSERT_LT(lower, pageBufferIndex(t.handle, 4));
         (void)getPage(t.handle, 25, PageMode::Normal, PageChange::Keep);
         EXPECT_EQ(pageBufferIndex(t.handle, 25), lower);
         EXPECT_GE(pageBufferIndex(t.handle, 4), 0);
       }},
      {"flush writes a file's changed pages; drop frees its buffers for other files",
       [](PageCacheTest& t) {
         PageBuffer* page = getPage(t.handle, 5, PageMode::Normal, PageChange::Mark);
         page->data[7] = 0x55;
         EXPECT_EQ(t.onDisk(5), 6);
         EXPECT_EQ(flushPages(t.handle), 1);
         EXPECT_EQ(t.onDisk(5), 0x55);
         EXPECT_FALSE(page->changed);
         page = getPage(t.handle, 6, PageMode::Normal, PageChange::Mark);
         page->data[7] = 0x66;
         dropPages(t.handle);
         EXPECT_EQ(findCachedPage(t.handle, 5), nullptr);
         EXPECT_EQ(t.onDisk(6), 7);  // dropped without writing
       }},
      {"a fresh re-read keeps the page in its buffer and shows the disk",
       [](PageCacheTest& t) {
         PageBuffer* page = getPage(t.handle, 8, PageMode::Normal, PageChange::Keep);
         const int index = pageBufferIndex(t.handle, 8);
         setVisitedMark(*page, 3);
         page->data[7] = 0;  // a stale copy
         const uint64_t reads = pageCacheStats().reads;
         EXPECT_EQ(getPage(t.handle, 8, PageMode::Normal, PageChange::Keep)->data[7], 0);
         EXPECT_EQ(pageCacheStats().reads, reads);
         PageBuffer* fresh = getPage(t.handle, 8, PageMode::Fresh, PageChange::Keep);
         EXPECT_EQ(pageBufferIndex(t.handle, 8), index);
         EXPECT_EQ(fresh->data[7], 9);
         EXPECT_TRUE(visitedMark(*fresh, 3));  // left for the caller to keep or clear
         EXPECT_EQ(pageCacheStats().reads, reads + 1);
       }},
      {"pinned buffers are never replaced; all pinned: no buffer",
       [](PageCacheTest& t) {
         std::vector<PageBuffer*> pinned;
         for (uint32_t page = 0; page < 20; ++page) {
           pinned.push_back(getPage(t.handle, page, PageMode::Normal, PageChange::Keep));
           pinPage(pinned.back());
         }
         EXPECT_EQ(getPage(t.handle, 22, PageMode::Normal, PageChange::Keep), nullptr);
         unpinPage(pinned[7]);
         EXPECT_EQ(getPage(t.handle, 22, PageMode::Normal, PageChange::Keep), pinned[7]);
         for (PageBuffer* buffer : pinned) unpinPage(buffer);
       }},
      {"a page past the end of the file reads as zeros and is marked incomplete",
       [](PageCacheTest& t) {
         PageBuffer* page = getPage(t.handle, 3, PageMode::Normal, PageChange::Keep);
         dropPages(t.handle);
         page = getPage(t.handle, 40, PageMode::Normal, PageChange::Keep);
         EXPECT_FALSE(page->complete);
         EXPECT_EQ(page->data[7], 0);  // not the bytes of the page the buffer held before
         EXPECT_TRUE(getPage(t.handle, 4, PageMode::Normal, PageChange::Keep)->complete);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
    c.run(*this);
    dropPages(handle);
  }
}

TEST(PageCacheInit, SizesAndRelease) {
  ASSERT_EQ(initIndexPaging(3), 1);
  EXPECT_EQ(pageBufferCount(), 3);
  ASSERT_EQ(initIndexPaging(0), 1);
  EXPECT_EQ(pageBufferCount(), 0);
  EXPECT_EQ(getPage(1, 1, PageMode::Normal, PageChange::Keep), nullptr);
}

}  // namespace
}  // namespace storage
