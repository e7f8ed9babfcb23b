// Keyed files shared between two processes: one inserts and deletes while the other
// seeks and skips through its cached pages, or both change it; each sees a correct file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "funcky/funcky.h"
#include "keyed_fixture.h"
#include "storage/keyed.h"
#include "storage/pagecache.h"
#include "testsupport/testsupport.h"

namespace storage {
namespace {

using keyedtest::key;

constexpr int kKeyLength = 100;  // nine entries a page
constexpr uint32_t kAnchors = 120;

std::string anchorText(uint32_t i) {
  return "A" + std::to_string(1000 + i * 2);
}
std::string churnText(uint32_t i) {
  return "A" + std::to_string(1001 + (i % kAnchors) * 2) + "c" + std::to_string(i);
}

bool fileExists(const std::string& path) {
  const int handle = funcky::fileOpen(path.c_str(), funcky::kOpenRead);
  if (handle < 0) return false;
  (void)funcky::fileClose(handle);
  return true;
}

// A new shared file holding the anchors 0 .. count - 1 (null when that failed).
KeyedPtr createWithAnchors(const std::string& path, uint32_t count) {
  KeyedPtr file = idxCreate(path.c_str(), nullptr, kKeyedShared, kKeyLength, 4, 0);
  for (uint32_t i = 0; file && i < count; ++i)
    if (idxInsert(*file, key(anchorText(i), kKeyLength).data(), keyedtest::data4(i).data()) != 1)
      file.reset();
  return file;
}

// The reader: every anchor is found with its data, and a scan is ordered and holds every
// anchor, round after round while the other process changes the file.
bool readerRounds(const std::string& path, const std::string& stop) {
  if (initIndexPaging(kDefaultPageBuffers) != 1) return false;
  KeyedPtr file = idxOpen(path.c_str(), kKeyedShared);
  if (!file || file->sessionSlot == 0) return false;
  int rounds = 0;
  for (bool last = false; !last; ++rounds) {
    last = fileExists(stop) && rounds >= 20;
    for (uint32_t i = 0; i < kAnchors; i += 3) {
      const uint8_t* at = idxSeek(*file, key(anchorText(i), kKeyLength).data(), kKeyLength);
      if (!at || keyedtest::fromData4(at) != i) return false;
    }
    uint32_t anchorsSeen = 0;
    keyedtest::Bytes previous;
    for (const uint8_t* at = idxFirst(*file); at; at = idxSkip(*file, 1)) {
      keyedtest::Bytes current(idxCurrentKey(*file), idxCurrentKey(*file) + kKeyLength);
      if (!previous.empty() && previous > current) return false;
      if (current[0] == 'A' &&
          std::string(reinterpret_cast<const char*>(current.data())).find('c') == std::string::npos)
        ++anchorsSeen;
      previous = current;
    }
    if (anchorsSeen != kAnchors) return false;
    // Backwards from the last entry as well.
    uint32_t backwards = 0;
    for (const uint8_t* at = idxLast(*file); at; at = idxSkip(*file, -1)) ++backwards;
    if (backwards < kAnchors) return false;
  }
  // At the end the writer has removed its churn: only the anchors are left.
  const auto entries = keyedtest::scan(*file);
  if (entries.size() != kAnchors) return false;
  std::string error;
  return idxCheck(*file, &error) && idxClose(std::move(file)) == 1;
}

TEST(KeyedShared, OneProcessChangesWhileTheOtherSeeksAndSkips) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("S.DX"), stop = drive.path("STOP");
  ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
  KeyedPtr file = createWithAnchors(path, kAnchors);
  ASSERT_TRUE(file);
  ASSERT_NE(file->sessionSlot, 0u);

  const int child = testsupport::startChild([&] { return readerRounds(path, stop); });
  std::mt19937 random(5);
  std::map<uint32_t, bool> live;
  for (uint32_t op = 0; op < 1500; ++op) {
    if (live.empty() || random() % 3 != 0) {
      ASSERT_EQ(idxInsert(*file, key(churnText(op), kKeyLength).data(), keyedtest::data4(100000 + op).data()),
                1);
      live[op] = true;
    } else {
      auto it = live.begin();
      std::advance(it, random() % live.size());
      ASSERT_EQ(idxDelete(*file, key(churnText(it->first), kKeyLength).data(),
                          keyedtest::data4(100000 + it->first).data()),
                1);
      live.erase(it);
    }
    // The writer's own reads stay right too.
    const uint32_t anchor = op % kAnchors;
    ASSERT_TRUE(
        keyedtest::isData(idxSeek(*file, key(anchorText(anchor), kKeyLength).data(), kKeyLength), anchor));
    if (op % 100 == 0) {
      ASSERT_EQ(keyedtest::check(*file), "");
    }
  }
  for (auto& [op, alive] : live)
    ASSERT_EQ(idxDelete(*file, key(churnText(op), kKeyLength).data(), keyedtest::data4(100000 + op).data()),
              1);
  ASSERT_EQ(keyedtest::check(*file), "");
  const int stopHandle = funcky::fileCreate(stop.c_str(), 0);
  ASSERT_GE(stopHandle, 0);
  (void)funcky::fileClose(stopHandle);
  EXPECT_EQ(testsupport::waitChild(child), 0);
  EXPECT_EQ(keyedtest::scan(*file).size(), kAnchors);
  idxClose(std::move(file));
}

TEST(KeyedShared, ReadersSeeEveryChangeOfTheOtherProcess) {
  // The reader keeps its cached pages between operations; each change of the writer
  // must show at the reader's next seek, including ones that only touch a leaf.
  testsupport::TempDrive drive;
  const std::string path = drive.path("V.DX");
  ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
  KeyedPtr file = createWithAnchors(path, kAnchors);
  ASSERT_TRUE(file);
  // The other process makes one change at a time, so an insert that only touches a leaf
  // must show by itself.
  auto other = [&](const std::function<bool(KeyedFile&)>& change) {
    return testsupport::runInChild([&] {
      KeyedPtr opened = idxOpen(path.c_str(), kKeyedShared);
      return opened && change(*opened) && idxClose(std::move(opened)) == 1;
    });
  };
  for (uint32_t i = 0; i < 40; ++i) {
    const keyedtest::Bytes anchor = key(anchorText(i * 3), kKeyLength),
                           churn = key(churnText(i * 3), kKeyLength);
    ASSERT_TRUE(idxSeek(*file, anchor.data(), kKeyLength));  // warm the cache
    ASSERT_EQ(
        other([&](KeyedFile& f) { return idxInsert(f, churn.data(), keyedtest::data4(7).data()) == 1; }), 0);
    EXPECT_TRUE(keyedtest::isData(idxSeek(*file, churn.data(), kKeyLength), 7)) << i;
    ASSERT_EQ(
        other([&](KeyedFile& f) { return idxDelete(f, anchor.data(), keyedtest::data4(i * 3).data()) == 1; }),
        0);
    EXPECT_FALSE(idxSeek(*file, anchor.data(), kKeyLength)) << i;
  }
  EXPECT_EQ(keyedtest::check(*file), "");
  idxClose(std::move(file));
}

TEST(KeyedShared, SharedOpensTakeSessionSlotsInTurn) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("L.DX");
  ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
  KeyedPtr first = idxCreate(path.c_str(), nullptr, kKeyedShared, 8, 4, 0);
  KeyedPtr second = idxOpen(path.c_str(), kKeyedShared);
  KeyedPtr unshared = idxOpen(path.c_str(), 'A');
  ASSERT_TRUE(first && second && unshared);
  EXPECT_EQ(first->sessionSlot, 1u);
  EXPECT_EQ(second->sessionSlot, 2u);
  EXPECT_EQ(unshared->sessionSlot, 0u);
  EXPECT_FALSE(unshared->shared);
  // Two handles of one process do not share cached pages: each sees the other's change.
  ASSERT_EQ(idxInsert(*first, key("ONE", 8).data(), keyedtest::data4(1).data()), 1);
  EXPECT_TRUE(keyedtest::isData(idxSeek(*second, "ONE", 3), 1));
  ASSERT_EQ(idxInsert(*second, key("TWO", 8).data(), keyedtest::data4(2).data()), 1);
  EXPECT_TRUE(keyedtest::isData(idxSeek(*first, "TWO", 3), 2));
  idxClose(std::move(first));
  KeyedPtr third = idxOpen(path.c_str(), kKeyedShared);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->sessionSlot, 1u);
  EXPECT_EQ(keyedtest::scan(*third).size(), 2u);
}

TEST(KeyedShared, AWriterTakesPagesFreedByAnotherFromTheFileNotItsCache) {
  // The first process has the top leaves cached; the other frees them all; the first then
  // grows the tree, taking those pages off the free list, whose links only the file holds.
  testsupport::TempDrive drive;
  const std::string path = drive.path("F.DX");
  ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
  KeyedPtr file = createWithAnchors(path, 200);
  ASSERT_TRUE(file);
  for (const uint8_t* at = idxSeek(*file, key(anchorText(150), kKeyLength).data(), kKeyLength); at;
       at = idxSkip(*file, 1)) {
  }
  ASSERT_EQ(testsupport::runInChild([&] {
              KeyedPtr other = idxOpen(path.c_str(), kKeyedShared);
              bool ok = bool(other);
              for (uint32_t i = 150; ok && i < 200; ++i)
                ok =
                    idxDelete(*other, key(anchorText(i), kKeyLength).data(), keyedtest::data4(i).data()) == 1;
              return ok && idxClose(std::move(other)) == 1;
            }),
            0);
  for (uint32_t i = 0; i < 60; ++i)
    ASSERT_EQ(idxInsert(*file, key(anchorText(10) + "n" + std::to_string(100 + i), kKeyLength).data(),
                        keyedtest::data4(500 + i).data()),
              1)
        << i << " " << file->lastError;
  uint64_t entries = 0;
  EXPECT_EQ(keyedtest::check(*file, &entries), "");
  EXPECT_EQ(entries, 150u + 60u);
  EXPECT_EQ(keyedtest::scan(*file).size(), 210u);
  idxClose(std::move(file));
}

TEST(KeyedShared, AWritersOwnChangeToABranchDoesNotMisplaceItsVisitedMarks) {
  // The first process has the third leaf cached; the other changes it. The first then
  // empties the first leaf, which takes it out of the root and moves the later leaves one
  // index down; the root's cached marks must not let it take the stale copy of the third.
  testsupport::TempDrive drive;
  const std::string path = drive.path("M.DX");
  ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
  constexpr uint32_t kCount = 30;
  KeyedPtr file = createWithAnchors(path, kCount);
  ASSERT_TRUE(file);
  auto leafOf = [&](uint32_t i) {
    EXPECT_TRUE(idxSeek(*file, key(anchorText(i), kKeyLength).data(), kKeyLength)) << i;
    return file->depth == 2 ? file->searchPath[1].page : 0u;
  };
  // The first anchor of each leaf, seeking every anchor so that all leaves are cached.
  std::vector<uint32_t> starts;
  for (uint32_t i = 0, previous = 0; i < kCount; ++i) {
    const uint32_t leaf = leafOf(i);
    ASSERT_NE(leaf, 0u) << "the anchors should fill a root branch over leaves";
    if (leaf != previous) starts.push_back(i);
    previous = leaf;
  }
  ASSERT_GE(starts.size(), 4u);
  ASSERT_GE(starts[3] - starts[2], 2u) << "the new key must go inside the third leaf";
  const uint32_t thirdLeaf = leafOf(starts[2]);
  const keyedtest::Bytes added = key(anchorText(starts[2]) + "k", kKeyLength);
  ASSERT_EQ(testsupport::runInChild([&] {
              KeyedPtr other = idxOpen(path.c_str(), kKeyedShared);
              return other && idxInsert(*other, added.data(), keyedtest::data4(77).data()) == 1 &&
                     idxSeek(*other, added.data(), kKeyLength) && other->depth == 2 &&
                     other->searchPath[1].page == thirdLeaf && idxClose(std::move(other)) == 1;
            }),
            0);
  for (uint32_t i = 0; i < starts[1]; ++i)
    ASSERT_EQ(idxDelete(*file, key(anchorText(i), kKeyLength).data(), keyedtest::data4(i).data()), 1) << i;
  EXPECT_TRUE(keyedtest::isData(idxSeek(*file, added.data(), kKeyLength), 77));
  // A delete in that leaf writes it back: from a stale copy it would drop the other's key.
  ASSERT_EQ(
      idxDelete(*file, key(anchorText(starts[2]), kKeyLength).data(), keyedtest::data4(starts[2]).data()), 1);
  EXPECT_EQ(keyedtest::check(*file), "");
  EXPECT_EQ(keyedtest::scan(*file).size(), kCount - starts[1]);
  idxClose(std::move(file));
}

// One of two writers: inserts and deletes keys of its own and finds each of them where it
// should be; at the end the keys still live are listed, one per line, in `out`.
bool writerRounds(const std::string& path, char tag, uint32_t seed, const std::string& out) {
  if (initIndexPaging(kDefaultPageBuffers) != 1) return false;
  KeyedPtr file = idxOpen(path.c_str(), kKeyedShared);
  if (!file || file->sessionSlot == 0) return false;
  std::mt19937 random(seed);
  std::map<uint32_t, bool> live;
  // The two writers' keys interleave, so they change the same leaves.
  auto text = [&](uint32_t i) { return std::to_string(1000 + i % 700) + tag + std::to_string(i); };
  for (uint32_t op = 0; op < 1200; ++op) {
    if (live.empty() || random() % 5 < 3) {
      if (idxInsert(*file, key(text(op), kKeyLength).data(), keyedtest::data4(op).data()) != 1) return false;
      live[op] = true;
    } else {
      auto it = live.begin();
      std::advance(it, random() % live.size());
      if (idxDelete(*file, key(text(it->first), kKeyLength).data(), keyedtest::data4(it->first).data()) != 1)
        return false;
      live.erase(it);
    }
    if (live.empty()) continue;
    auto it = live.begin();
    std::advance(it, random() % live.size());
    if (!keyedtest::isData(idxSeek(*file, key(text(it->first), kKeyLength).data(), kKeyLength), it->first))
      return false;
  }
  std::string list;
  for (auto& [op, alive] : live) list += text(op) + "\n";
  keyedtest::putHostBytes(out, keyedtest::Bytes(list.begin(), list.end()));
  return idxClose(std::move(file)) == 1;
}

TEST(KeyedShared, TwoWritersChangingOneFileLoseNothing) {
  testsupport::TempDrive drive;
  const std::string path = drive.path("W.DX");
  ASSERT_EQ(initIndexPaging(kDefaultPageBuffers), 1);
  KeyedPtr file = createWithAnchors(path, 0);
  ASSERT_TRUE(file);
  idxClose(std::move(file));
  const int first =
      testsupport::startChild([&] { return writerRounds(path, 'A', 1, drive.hostPath("A.TXT")); });
  const int second =
      testsupport::startChild([&] { return writerRounds(path, 'B', 2, drive.hostPath("B.TXT")); });
  EXPECT_EQ(testsupport::waitChild(first), 0);
  EXPECT_EQ(testsupport::waitChild(second), 0);
  file = idxOpen(path.c_str(), kKeyedShared);
  ASSERT_TRUE(file);
  EXPECT_EQ(keyedtest::check(*file), "");
  keyedtest::Bytes lists = keyedtest::hostBytes(drive.hostPath("A.TXT"));
  const keyedtest::Bytes b = keyedtest::hostBytes(drive.hostPath("B.TXT"));
  lists.insert(lists.end(), b.begin(), b.end());
  std::vector<std::string> expected, found;
  std::string line;
  for (uint8_t c : lists) {
    if (c == '\n')
      expected.push_back(std::exchange(line, std::string()));
    else
      line += char(c);
  }
  std::sort(expected.begin(), expected.end());
  for (auto& [k, d] : keyedtest::scan(*file)) found.emplace_back(reinterpret_cast<const char*>(k.data()));
  EXPECT_EQ(found, expected);
  idxClose(std::move(file));
}

}  // namespace
}  // namespace storage
