// Helpers of the keyed-file and work-area tests: fixed-width keys from text, record
// numbers as data, a full scan of a file, and host-file bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "storage/keyed.h"
#include "storage/pagecache.h"
#include "testsupport/testsupport.h"

namespace keyedtest {

using Bytes = std::vector<uint8_t>;

// A key of k bytes: the text, NUL-padded (or cut).
inline Bytes key(const std::string& text, size_t k) {
  Bytes out(k, 0);
  std::memcpy(out.data(), text.data(), std::min(k, text.size()));
  return out;
}

inline Bytes data4(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}
inline uint32_t fromData4(const uint8_t* data) {
  return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

// Every (key, data) of the file in its order, by idxFirst and idxSkip(1).
inline std::vector<std::pair<Bytes, Bytes>> scan(storage::KeyedFile& file) {
  std::vector<std::pair<Bytes, Bytes>> out;
  const size_t k = file.header.keyLength, d = file.header.dataLength;
  for (const uint8_t* at = storage::idxFirst(file); at; at = storage::idxSkip(file, 1))
    out.emplace_back(Bytes(storage::idxCurrentKey(file), storage::idxCurrentKey(file) + k),
                     Bytes(at, at + d));
  return out;
}

// The data at `at` holds `expected` (null fails).
inline ::testing::AssertionResult isData(const uint8_t* at, uint32_t expected) {
  if (at == nullptr) return ::testing::AssertionFailure() << "null where " << expected << " was expected";
  if (fromData4(at) != expected) return ::testing::AssertionFailure() << fromData4(at) << " != " << expected;
  return ::testing::AssertionSuccess();
}

inline std::string check(storage::KeyedFile& file, uint64_t* entries = nullptr) {
  std::string error;
  return storage::idxCheck(file, &error, entries) ? std::string() : error;
}

using testsupport::hostBytes;
using testsupport::putHostBytes;

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(storage::initIndexPaging(storage::kDefaultPageBuffers), 1); }
  void TearDown() override { (void)storage::initIndexPaging(0); }
};

}  // namespace keyedtest
