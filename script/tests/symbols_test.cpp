// Name table: hash, linear probing with wrap, tombstones, visibility, define-in-place.
#include "script/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace script {
namespace {

// Names (distinct) whose start index in `table` is `index`.
std::vector<std::string> namesHashingTo(const NameTable& table, uint16_t index, size_t count) {
  std::vector<std::string> names;
  for (int i = 0; names.size() < count && i < 1000000; ++i) {
    std::string name;  // base-26 letter names spread over every start index
    for (int n = i;; n /= 26) {
      name += static_cast<char>('A' + n % 26);
      if (n < 26) break;
    }
    if (HashSymbolName(table, name) == index) names.push_back(name);
  }
  return names;
}

TEST(NameTable, HashFollowsRotateXorOverSignedCharacters) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 4000), 1);
  // "AB": h = 'A'; h = rol(h) ^ 'B'; h = rol(h) ^ 0  -> ((0x41<<1)^0x42)<<1 = 0x180
  EXPECT_EQ(HashSymbolName(table, "AB"), 0x180 % 4000);
  // A byte above 0x7F is taken as negative and widened: 0xE9 -> 0xFFE9, rol -> 0xFFD3.
  EXPECT_EQ(HashSymbolName(table, "\xE9"), 0xFFD3 % 4000);
  // The hash uses the characters as given, so case changes the start.
  EXPECT_NE(HashSymbolName(table, "PRINT"), HashSymbolName(table, "print"));
}

TEST(NameTable, InsertionWrapsFromLastSlotToFirst) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 8), 1);
  auto names = namesHashingTo(table, 6, 3);
  EXPECT_EQ(AddSymbol(table, names[0], kSymbolForward, 0, nullptr, 0), 7);
  EXPECT_EQ(AddSymbol(table, names[1], kSymbolForward, 0, nullptr, 0), 8);
  EXPECT_EQ(AddSymbol(table, names[2], kSymbolForward, 0, nullptr, 0), 1);  // wrapped
  EXPECT_EQ(LookupSymbol(table, names[2], 0), 1);
  EXPECT_STREQ(GetSymbolName(table, 1), names[2].c_str());
  EXPECT_EQ(CheckNameTable(table), 1);
}

TEST(NameTable, TombstoneKeepsProbeChainAndIsReused) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 16), 1);
  auto names = namesHashingTo(table, 4, 4);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(AddSymbol(table, names[i], 'A', 0, nullptr, 0), 5 + i);
  ASSERT_EQ(ReleaseSymbol(table, 5), 1);
  EXPECT_EQ(GetSymbolKind(table, 5), 0);
  EXPECT_EQ(GetSymbolName(table, 5), nullptr);
  EXPECT_EQ(LookupSymbol(table, names[0], 0), 0);
  EXPECT_EQ(LookupSymbol(table, names[2], 0), 7);                // probed past the tombstone
  EXPECT_EQ(AddSymbol(table, names[3], 'C', 2, nullptr, 0), 5);  // tombstone reused
  EXPECT_EQ(LookupSymbol(table, names[3], 0), 5);
  EXPECT_EQ(ReleaseSymbol(table, 6), 1);
  EXPECT_EQ(ReleaseSymbol(table, 6), 0);  // already released
  EXPECT_EQ(CheckNameTable(table), 1);
}

TEST(NameTable, CheckerFindsSlotsThatLookupCannotReach) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 16), 1);
  auto names = namesHashingTo(table, 4, 2);
  ASSERT_EQ(AddSymbol(table, names[0], 'A', 0, nullptr, 0), 5);
  ASSERT_EQ(AddSymbol(table, names[1], 'A', 0, nullptr, 0), 6);
  ASSERT_EQ(CheckNameTable(table), 1);
  // Clearing slot 5 to "never used" (rather than a tombstone) would hide slot 6.
  table.slots[4] = SymbolSlot{};
  EXPECT_EQ(LookupSymbol(table, names[1], 0), 0);
  EXPECT_EQ(CheckNameTable(table), 0);
}

TEST(NameTable, FullTableRefusesInsertAndEndsLookupAfterOneTurn) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 5), 1);
  for (int i = 0; i < 5; ++i) ASSERT_NE(AddSymbol(table, "F" + std::to_string(i), 'A', 0, nullptr, 0), 0);
  EXPECT_EQ(FindFreeSymbolSlot(table, "ZZ"), 0);
  EXPECT_EQ(AddSymbol(table, "ZZ", 'A', 0, nullptr, 0), 0);
  EXPECT_EQ(AddSymbolIfAbsent(table, "ZZ", 'A', 0, nullptr, 0), 0);
  EXPECT_EQ(DefineSymbol(table, "ZZ", 'A', 0, nullptr, 0), 0);
  EXPECT_EQ(LookupSymbol(table, "ZZ", 0), 0);
  EXPECT_NE(LookupSymbol(table, "F3", 0), 0);
  EXPECT_EQ(CheckNameTable(table), 1);
}

TEST(NameTable, LookupIgnoresCaseOnlyWhenStartMatches) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 4000), 1);
  uint16_t slot = AddSymbol(table, "PRINT", 'C', 1, nullptr, 0);
  ASSERT_NE(slot, 0);
  EXPECT_EQ(LookupSymbol(table, "PRINT", 0), slot);
  EXPECT_EQ(LookupSymbol(table, "print", 0), 0);  // different start, empty slot stops it
  // In a one-slot table every spelling starts at the same index, so case is ignored.
  NameTable tiny;
  ASSERT_EQ(InitNameTable(tiny, 1), 1);
  ASSERT_EQ(AddSymbol(tiny, "PRINT", 'C', 1, nullptr, 0), 1);
  EXPECT_EQ(LookupSymbol(tiny, "print", 0), 1);
}

TEST(NameTable, OwnersSeeGlobalsAndOwnSymbolsOnly) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 4), 1);
  uint16_t mine = AddSymbol(table, "X", 'A', 0, nullptr, 7);
  uint16_t global = AddSymbol(table, "X", 'C', 0, nullptr, 0);
  uint16_t other = AddSymbol(table, "X", 'B', 0, nullptr, 9);
  EXPECT_EQ(LookupSymbol(table, "X", 7), mine);  // met first in probe order
  EXPECT_EQ(LookupSymbol(table, "X", 9), global);
  EXPECT_EQ(LookupSymbol(table, "X", 3), global);
  // Walk every visible definition in slot order.
  std::vector<uint16_t> seen;
  for (uint16_t s = LookupSymbol(table, "X", 9); s; s = LookupNextSymbol(table, "X", s, 9)) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<uint16_t>{global, other}));
}

TEST(NameTable, LookupNextBounds) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 4), 1);
  ASSERT_EQ(AddSymbolIfAbsent(table, "Y", 'A', 0, nullptr, 0),
            AddSymbolIfAbsent(table, "Y", 'B', 0, nullptr, 0));
  EXPECT_EQ(LookupNextSymbol(table, "Y", 4, 0), 0);  // the last slot number
  EXPECT_EQ(LookupNextSymbol(table, "Y", 0, 0), 0);
  EXPECT_EQ(LookupNextSymbol(table, "Y", 5, 0), 0);
}

TEST(NameTable, DefineTurnsForwardReferenceIntoDefinitionInPlace) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 64), 1);
  int record = 0;
  uint16_t forward = AddSymbolIfAbsent(table, "DOIT", kSymbolForward, 0, nullptr, 5);
  ASSERT_NE(forward, 0);
  EXPECT_EQ(DefineSymbol(table, "DOIT", kSymbolPublicFunction, 2, &record, 5), forward);
  EXPECT_EQ(GetSymbolKind(table, forward), kSymbolPublicFunction);
  EXPECT_EQ(GetSymbolValue(table, forward), 2);
  EXPECT_EQ(GetSymbolData(table, forward), &record);
  EXPECT_EQ(GetSymbolOwner(table, forward), 5u);
  // Another owner does not see owner 5's symbol and gets a slot of its own.
  uint16_t second = DefineSymbol(table, "DOIT", kSymbolPublicFunction, 0, nullptr, 6);
  EXPECT_NE(second, forward);
}

TEST(NameTable, AccessorsOnBadSlotsAnswerZero) {
  NameTable table;
  ASSERT_EQ(InitNameTable(table, 3), 1);
  for (uint16_t slot : {0, 1, 4, 65535}) {
    EXPECT_EQ(GetSymbolName(table, slot), nullptr);
    EXPECT_EQ(GetSymbolKind(table, slot), 0);
    EXPECT_EQ(GetSymbolValue(table, slot), 0);
    EXPECT_EQ(GetSymbolData(table, slot), nullptr);
  }
  NameTable empty;  // never initialised
  EXPECT_EQ(AddSymbol(empty, "A", 'A', 0, nullptr, 0), 0);
  EXPECT_EQ(LookupSymbol(empty, "A", 0), 0);
}

}  // namespace
}  // namespace script
