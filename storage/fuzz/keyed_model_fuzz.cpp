// Fuzz target of keyed-file operations checked against a model: the input picks the key
// length, the order and a cache size, then a sequence of inserts, deletes, seeks, walks
// and reopenings. After each the file must hold exactly the model's entries in its order
// (by key, equal keys newest first) and pass the integrity check; at the end it is
// reopened and compared once more.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "storage/keyed.h"
#include "storage/pagecache.h"
#include "testsupport/fuzzinput.h"
#include "testsupport/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Entry = std::pair<Bytes, Bytes>;  // key, data

using Input = testsupport::FuzzInput;

[[noreturn]] void fail() {
  std::abort();
}

// The model: entries in file order. Keys compare bytewise, reversed when descending; a new
// entry goes before every entry of an equal key.
struct Model {
  bool descending = false;
  std::vector<Entry> entries;

  int compare(const Bytes& a, const Bytes& b, size_t length) const {
    const int c = std::memcmp(a.data(), b.data(), length);
    return descending ? -c : c;
  }
  void insert(const Bytes& key, const Bytes& data) {
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&](const Entry& e) { return compare(e.first, key, key.size()) >= 0; });
    entries.insert(at, {key, data});
  }
  // The first entry whose first `length` key bytes are not before `key`'s.
  size_t lowerBound(const Bytes& key, size_t length) const {
    size_t i = 0;
    while (i < entries.size() && compare(entries[i].first, key, length) < 0) ++i;
    return i;
  }
};

Entry current(storage::KeyedFile& file, const uint8_t* data) {
  const uint8_t* key = storage::idxCurrentKey(file);
  return {Bytes(key, key + file.header.keyLength), Bytes(data, data + file.header.dataLength)};
}

// The file holds the model's entries in order, both ways, and passes idxCheck.
void compareWithModel(storage::KeyedFile& file, const Model& model) {
  std::string error;
  uint64_t count = 0;
  if (!storage::idxCheck(file, &error, &count) || count != model.entries.size()) fail();
  size_t i = 0;
  for (const uint8_t* at = storage::idxFirst(file); at; at = storage::idxSkip(file, 1), ++i)
    if (i >= model.entries.size() || current(file, at) != model.entries[i]) fail();
  if (i != model.entries.size()) fail();
  for (const uint8_t* at = storage::idxLast(file); at; at = storage::idxSkip(file, -1)) {
    if (i == 0 || current(file, at) != model.entries[i - 1]) fail();
    --i;
  }
  if (i != 0) fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDrive drive('F', testsupport::DriveBacking::Memory);
  const std::string path = drive.path("MODEL.DX");
  Input in{data, size};
  // Long keys give small pages, so splits and merges come after a few entries.
  const int keyLength = 1 + in.next() % 120;
  const uint8_t flags = in.next();
  Model model;
  model.descending = (flags & 1) != 0;
  // A tiny cache replaces pages in the middle of an operation.
  if (storage::initIndexPaging((flags & 2) ? 3 : storage::kDefaultPageBuffers) != 1) fail();
  constexpr int kDataLength = 4;  // a serial number: no two entries are the same
  storage::KeyedPtr file =
      storage::idxCreate(path.c_str(), nullptr, 'A', keyLength, kDataLength, model.descending ? 1 : 0);
  if (!file) fail();
  uint32_t serial = 0;
  // A key from two input bytes: the first byte, then the second repeated, so few bytes
  // give keys that share long prefixes.
  auto nextKey = [&] {
    Bytes key(static_cast<size_t>(keyLength), in.next());
    const uint8_t fill = in.next() % 4;
    std::fill(key.begin() + 1, key.end(), static_cast<uint8_t>('a' + fill));
    return key;
  };

  while (!in.empty()) {
    switch (in.next() % 8) {
      case 0:
      case 1:
      case 2: {
        const Bytes key = nextKey();
        ++serial;
        const Bytes value{uint8_t(serial), uint8_t(serial >> 8), uint8_t(serial >> 16),
                          uint8_t(serial >> 24)};
        if (storage::idxInsert(*file, key.data(), value.data()) != 1) fail();
        if (storage::idxCurrentKey(*file) == nullptr ||
            std::memcmp(storage::idxCurrentKey(*file), key.data(), key.size()) != 0)
          fail();
        model.insert(key, value);
        break;
      }
      case 3: {  // delete an entry; the file then stands in its gap
        if (model.entries.empty()) break;
        const size_t index = in.next() % model.entries.size();
        const Entry entry = model.entries[index];
        if (storage::idxDelete(*file, entry.first.data(), entry.second.data()) != 1) fail();
        model.entries.erase(model.entries.begin() + static_cast<std::ptrdiff_t>(index));
        const uint8_t* next = storage::idxSkip(*file, 1);
        if ((next != nullptr) != (index < model.entries.size())) fail();
        if (next && current(*file, next) != model.entries[index]) fail();
        if (storage::idxDelete(*file, entry.first.data(), entry.second.data()) != 0) fail();
        break;
      }
      case 4: {  // seek a prefix, then skip from there
        const Bytes key = nextKey();
        const size_t length = 1 + in.next() % static_cast<size_t>(keyLength);
        const size_t index = model.lowerBound(key, length);
        const bool expected = index < model.entries.size() &&
                              std::memcmp(model.entries[index].first.data(), key.data(), length) == 0;
        const uint8_t* found = storage::idxSeek(*file, key.data(), length);
        if ((found != nullptr) != expected) fail();
        if (!found) break;
        if (current(*file, found) != model.entries[index]) fail();
        const int32_t skip = static_cast<int32_t>(in.next() % 9) - 4;
        const int64_t target = static_cast<int64_t>(index) + skip;
        const uint8_t* moved = storage::idxSkip(*file, skip);
        const bool inside = target >= 0 && target < static_cast<int64_t>(model.entries.size());
        if ((moved != nullptr) != inside) fail();
        if (moved && current(*file, moved) != model.entries[static_cast<size_t>(target)]) fail();
        break;
      }
      case 5: {  // find an exact entry
        if (model.entries.empty()) break;
        const Entry& entry = model.entries[in.next() % model.entries.size()];
        if (storage::idxFind(*file, entry.first.data(), entry.second.data()) != 1) fail();
        break;
      }
      case 6:
        storage::idxClose(std::move(file));
        file = storage::idxOpen(path.c_str(), 'A');
        if (!file) fail();
        break;
      case 7:
        if (in.next() % 8 == 0) {
          if (storage::idxEmpty(*file) != 1) fail();
          model.entries.clear();
        }
        compareWithModel(*file, model);
        break;
    }
  }
  compareWithModel(*file, model);
  storage::idxClose(std::move(file));
  file = storage::idxOpen(path.c_str(), 'A');
  if (!file) fail();
  compareWithModel(*file, model);
  storage::idxClose(std::move(file));
  return 0;
}
