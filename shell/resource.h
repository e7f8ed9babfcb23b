// The resource table: public and shared desktops, menus and objects as records of one
// table shared by every workstation, resource.db with its index resource.dx in the data
// directory. Private resources live in the users' own files instead. This module opens,
// creates and closes the table and gives whole-record reads and writes by ID; the
// records' own modules lay out the DATA bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/workarea.h"

namespace shell {

// Field numbers of resource.db.
enum ResourceField {
  kResId = 1,         // S 16: the ResourceId
  kResDesc = 2,       // S 66: the record's title text
  kResCategory = 3,   // 2
  kResAccessLvl = 4,  // 2
  kResRights = 5,     // 2
  kResPassword = 6,   // S 16: a desktop's password; empty for menus and objects
  kResData = 7,       // B: the owning record from its byte 104 on
};
inline constexpr int kResourceKeyLength = 16;  // 15 characters and a NUL
// Offset in a desktop, menu or object record where the DATA field's bytes begin.
inline constexpr size_t kResourceDataOffset = 104;

// A record of resource.db as its fields hold it.
struct ResourceFileRecord {
  std::string id;
  std::string desc;
  int16_t category = 0;
  int16_t accessLevel = 0;
  int16_t rights = 0;
  std::string password;
  std::vector<uint8_t> data;
  bool operator==(const ResourceFileRecord&) const = default;
};

// Flag 1 opens the table and its index (creating what is missing) into
// globals().resourceTable with the index controlling: 1, or 0 reported. Flag 0 closes
// them: 0.
int AccessResourceFiles(int flag);
// Writes an empty resource.db (DOS path) with the seven fields. 0, or -1.
int CreateResourceTable(const char* path);

// Fills the 254-byte object header `record` (zeroed by the caller) as one of the default
// objects of a new table: ID 'O', `scope` and the next system counter value, `text`, the
// picture imageStem + ".bmp" sized to its image, and stores it with `script` (null: none)
// through the object services. 1 stored; 0 when the counter, the picture or the store
// failed (the object is not added).
int AddDefaultObject(char scope, uint8_t* record, const char* imageStem, const char* text,
                     const char* script);

// The key of the current record of resource.db: the ID blank-padded or cut to 15
// characters, case kept, in globals().resourceKey.
storage::KeyBytes ResourceKeyFunc(storage::TableFile& table, storage::KeyedFile& order);
// The key of the other ID-keyed tables: the first field cut to its width less one,
// blank-padded to that length and upper-cased.
storage::KeyBytes UpperKeyFunc(storage::TableFile& table, storage::KeyedFile& order);
// The text looked up in resource.dx for an ID: upper-cased, blank-padded or cut to 15.
[[nodiscard]] std::string ResourceLookupKey(std::string_view id);

// The live record of `id`: 1 found (out filled), 0 not found or the table is closed.
int ReadResourceRecord(std::string_view id, ResourceFileRecord& out);
// Adds the record, or replaces the live record of its ID, whole or not at all: a write
// that fails leaves the stored record as it was. 1, or 0 (table closed, empty ID, a
// field too long, a lock or write that failed).
int WriteResourceRecord(const ResourceFileRecord& record);
// Marks the live record of `id` deleted. 1, or 0 when there is none.
int DeleteResourceRecord(std::string_view id);
// The IDs of the live records whose kind letter is `kind` ('D', 'M', 'O'), in index
// order; every live record when kind is 0.
[[nodiscard]] std::vector<std::string> ListResourceIds(char kind);

}  // namespace shell
