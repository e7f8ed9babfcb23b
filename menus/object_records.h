// Object records: read, write, create, copy and delete the stored form of an object in its
// homes: a named block of the user's file (private, scope '3'), a record of the resource
// table (public '2', shared '1'), or one of the three event-object blocks. Stores and
// deletes of public and shared objects are refused without the user's rights. Results are
// nonzero for success; IDs are upper-cased before use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menus/object_format.h"

namespace corvane::menus {

inline constexpr const char* kUserEventName = "_USER_EVENT";
inline constexpr const char* kFmEventName = "_FM_EVENT";
inline constexpr const char* kWsEventName = "_WS_EVENT";
inline constexpr const char* kDefObjectBlock = "Uobjdef";
inline constexpr const char* kFmSaveBlock = "fmsave";
inline constexpr size_t kFmSaveSize = 22;  // date text at 0 (12 bytes), time text at 12 (10)

// The default header of a new object ("Uobjdef" of the user's file, made with its defaults
// and an audit line when missing), with an empty ID and no token or source. 0 without a
// user file.
int GetDefObjectRecord(ObjectHeader& header);
// Stores the header as "Uobjdef".
int SetDefObjectRecord(const ObjectHeader& header);

// The whole record of an 'O' ID. 0 for another ID, a missing record, or one whose length
// disagrees with its header's token and source lengths.
int GetObjectRecord(std::string_view id, std::vector<uint8_t>& record);
// The header of an 'O' ID's record (checked as GetObjectRecord).
int GetObjectHeader(std::string_view id, ObjectHeader& header);
// Header, source (none when its length is 0) and token (empty when its length is 0, or when
// it is not a sound compiled image, so that the script is compiled again) of an 'O' ID or
// an event name. 0 with all three empty when the record cannot be read.
int GetObjectComponents(std::string_view id, ObjectHeader& header, std::optional<std::string>& source,
                        std::vector<uint8_t>& token);
// Splits stored bytes into header, source and token as GetObjectComponents gives them: 0
// with all three empty when the length is not 254 + token length + source length.
int SplitObjectRecord(std::span<const uint8_t> record, ObjectHeader& header,
                      std::optional<std::string>& source, std::vector<uint8_t>& token);
// Joins the header, a source (null: none) and a token (empty: none; its length is its own
// length word) into a record with lengths set from them, and stores it.
int SetObjectComponents(const ObjectHeader& header, const char* source, std::span<const uint8_t> token);
// Replaces the header of the object the header names, keeping its source and token.
int SetObjectHeader(const ObjectHeader& header);
// Replaces the source and drops the token, so the script is compiled again.
int SetObjectSource(std::string_view id, const char* text);
// Replaces the token, keeping header and source.
int SetObjectToken(std::string_view id, std::span<const uint8_t> token);
// A copy of the token (empty when the object has none): 1, 0 when unreadable.
int GetObjectToken(std::string_view id, std::vector<uint8_t>& token);
// Stores a whole record where its ID says. A bare 254-byte header is stored with token and
// source lengths 0; any other record must be as long as its lengths say.
int SetObjectRecord(std::span<const uint8_t> record);
// Deletes the private block or the resource table record of an 'O' ID.
int DeleteObjectRecord(std::string_view id);

// New objects from the default header with ID "O" + scope + the next system counter value
// (written to `id`), stored; 0 (nothing stored) for a bad scope or a counter of 0.
int CreateObjectFromAction(std::string& id, std::string_view text, char scope, const char* action,
                           std::string_view iconFile);
// As CreateObjectFromAction for an image file: a name containing ".ICO" gives the Enhanced
// Button look with a double border at its default size, any other the Graphics look with a
// double border at the image's own size (0 when the image cannot be read).
int CreateImageObject(std::string& id, std::string_view text, char scope, const char* action,
                      std::string_view file);
// Stores a copy of the record under a new ID of the same scope (written to `id`).
int StoreObjectCopy(std::string& id, std::span<const uint8_t> record);

// The event objects' blocks. "_USER_EVENT" of the logged-on user's file, only when `user`
// is that user's ID (any case).
int GetUserEventBlock(std::string_view user, std::vector<uint8_t>& record);
// Writes a whole record as "_WS_EVENT" of this workstation's data file, only when
// `workstation` is this workstation's ID (any case).
int PutWsEventBlock(std::string_view workstation, std::span<const uint8_t> record);
// "_FM_EVENT" of the system file, first brought up to date with "fmsource.qsc" of the data
// directories; made with the source "corvrun('fmsource.qsc')" when missing.
int GetFmEventObject(std::vector<uint8_t>& record);
// The DOS path of this workstation's data file: the workstation directory, "\W", two hex
// digits of address bits 16-23, four of its record number, ".WS".
[[nodiscard]] std::string WsDataFilePath();

// SetObjectComponents as the system's own store, which needs no user rights (the shell's
// default objects, made before anyone logs on, and compiled tokens).
int SetSystemObjectComponents(const ObjectHeader& header, const char* source, std::span<const uint8_t> token);

}  // namespace corvane::menus
