// Keyed files (.dx): B+trees of fixed-length (key, data) entries in 1024-byte pages,
// read through the shared page cache (storage/pagecache.h). Keys compare bytewise
// (reversed for descending files); duplicates keep their placing order, newest first.
// Opened shared ('B'), reads run as readers and changes as the one writer of
// storage/lock.h, and cached pages are re-validated by change counters on every read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace storage {

inline constexpr char kKeyedShared = 'B';  // mode character of a shared open

struct KeyedHeader {
  uint16_t keyLength = 0;
  uint16_t dataLength = 0;
  uint16_t rootBranchCapacity = 0;
  uint16_t rootLeafCapacity = 0;
  uint16_t branchCapacity = 0;
  uint16_t leafCapacity = 0;
  bool descending = false;
  char keyText[221] = {};  // NUL-terminated
};

struct KeyedPathLevel {
  uint32_t page = 0;
  uint16_t count = 0;  // the page's entry count when it was read
  uint16_t index = 0;  // entry (leaf) or child (branch) chosen in it
};

// Where an open file stands. After a delete it stands in the gap the entry left: a skip
// forward gives the entry that followed it, a skip back the one before it.
enum class KeyedPosition { None, OnEntry, Gap, GapAtEnd };

// The open file. Members are the module's; other modules use the functions below.
struct KeyedFile {
  int file = -1;
  uint32_t sessionSlot = 0;  // 0: no locking
  bool shared = false;       // opened 'B', whether or not a slot could be had
  std::vector<uint8_t> currentKey, currentData, savedKey, savedData;
  std::string path;
  void* compiledKey = nullptr;  // owned by the script layer
  KeyedHeader header;
  std::array<KeyedPathLevel, 30> searchPath{};
  uint16_t depth = 0;            // 0: no valid path
  uint32_t pathRootCounter = 0;  // the root's change counter when the path was built
  KeyedPosition position = KeyedPosition::None;
  std::string lastError;  // why the last operation failed on a damaged file, else empty
  // The "change in progress" mark (keyed_format.h): whether it is on disk now, how many
  // holds of idxHoldChangeMark keep it there, and whether the file was found left
  // mid-change (at open, or by a change of ours that failed after writing pages).
  bool markOnDisk = false;
  int markHolds = 0;
  bool leftMidChange = false;

  KeyedFile() = default;
  ~KeyedFile();  // closes the file if idxClose was not called (pages dropped unwritten)
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;
};

using KeyedPtr = std::unique_ptr<KeyedFile>;

// Creates (truncating) a keyed file and opens it. keyText may be null (at most 220
// characters). Null when the file cannot be created or the lengths are refused: k >= 1,
// and every page capacity must lie in 2 .. 255 entries (a one-byte count).
[[nodiscard]] KeyedPtr idxCreate(const char* path, const char* keyText, char mode, int keyLength,
                                 int dataLength, int descending, std::string* error = nullptr);
// Opens read/write deny-none; 'B' shares it (session slot). Null when the file is missing
// or its header is damaged (`error` then says what was wrong).
[[nodiscard]] KeyedPtr idxOpen(const char* path, char mode, std::string* error = nullptr);
// Releases the session slot, writes back and drops the cached pages, closes. Always 1.
int idxClose(KeyedPtr file);

// The first entry whose first n key bytes (n cut to k) equal `key`: its data, or null.
[[nodiscard]] const uint8_t* idxSeek(KeyedFile& file, const void* key, size_t length);
[[nodiscard]] const uint8_t* idxFirst(KeyedFile& file);  // null when empty
[[nodiscard]] const uint8_t* idxLast(KeyedFile& file);
// Moves n entries (negative: back); null when the move passes either end. n = 0: the
// current data.
[[nodiscard]] const uint8_t* idxSkip(KeyedFile& file, int32_t count);
// 1 when now positioned on the entry with exactly this key (k bytes) and data (d bytes).
[[nodiscard]] int idxFind(KeyedFile& file, const void* key, const void* data);
// Inserts (key, data); it becomes current. 1 done, 0 failed (damaged file, no cache buffer).
[[nodiscard]] int idxInsert(KeyedFile& file, const void* key, const void* data);
// Removes the entry with exactly this key and data; 1 removed, 0 not there or failed.
[[nodiscard]] int idxDelete(KeyedFile& file, const void* key, const void* data);
// Makes the tree empty (the file keeps its length). 1 done, 0 failed.
int idxEmpty(KeyedFile& file);

// True when the file was left mid-change (found marked at open, or a change of ours
// stopped after writing part of it): its entries cannot be trusted until rebuilt. An
// idxEmpty clears it; the mark on disk goes when no hold is left.
[[nodiscard]] bool idxLeftMidChange(const KeyedFile& file);
// Puts the "change in progress" mark on disk for a change of several operations (a
// record's key change, a rebuild); holds nest. 1, or 0 when the mark could not be written
// (the caller must then not change the file).
[[nodiscard]] int idxHoldChangeMark(KeyedFile& file);
// Ends a hold; the mark is cleared on disk when the last hold ends and the file is not
// left mid-change.
void idxReleaseChangeMark(KeyedFile& file);
// True when no other process has the file open (always for a file not shared).
[[nodiscard]] bool idxSoleUser(KeyedFile& file);

[[nodiscard]] const uint8_t* idxCurrentKey(const KeyedFile& file);
[[nodiscard]] const uint8_t* idxCurrentData(const KeyedFile& file);

// Integrity check of the whole tree: page types, counts within capacity, key order within
// and across pages, keys within their parent's bound, one leaf depth, every page below
// the next new page either in the tree or on the free list exactly once. Returns true and
// the entry count, or false with the first fault in `error`.
[[nodiscard]] bool idxCheck(KeyedFile& file, std::string* error, uint64_t* entries = nullptr);

// Key bytes that order numbers by value under the bytewise comparison: a long as 4 bytes
// (sign bit flipped, most significant first), a double as 8 bytes (sign bit flipped for
// positive numbers, every bit flipped for negative ones).
std::array<uint8_t, 4> keyFromLong(int32_t value);
std::array<uint8_t, 8> keyFromDouble(double value);
int32_t longFromKey(const uint8_t* key);
double doubleFromKey(const uint8_t* key);

}  // namespace storage
