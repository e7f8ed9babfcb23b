// Internals of the DOS layer shared by its files and its tests: the drive table, the
// error bookkeeping every service does, the hook call, name rules and host lookup.
#pragma once

#include <sys/types.h>

#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dosapi/dos.h"

namespace dos::internal {

// ---- Drives ----
struct Drive {
  std::string root;  // host directory without a trailing '/'
  DriveInfo info;
  bool mapped = false;
};
// The table is changed only on the program's thread, under the exclusive side of
// driveMapLock(); that thread reads it without locking. Other threads (the enforcement
// supervisor) read only through services that take the shared side (dosPathFromHost).
Drive* drive(int index);  // 0 = A; null when out of range or not mapped
std::shared_mutex& driveMapLock();
int driveIndex(char letter);  // 0-25, or -1
// Waits for media through the critical-error handler; None when ready, else NotReady.
DosError checkMedia(int index);

// ---- Error bookkeeping: every service ends in one of these ----
DosError setError(DosError error);  // records error (with the 59h table); returns it
void clearError();
template <typename T>
Result<T> fail(DosError error) {
  return Result<T>(setError(error));
}
template <typename T>
Result<T> succeed(T value) {
  clearError();
  return Result<T>(std::move(value));
}
inline Status succeed() {
  return succeed(Done{});
}

// Builds the descriptor of a service call with the caller's current drive and directory.
DosCall makeCall(uint8_t ah, uint8_t al, std::string_view path = {}, std::string_view path2 = {});
// Passes the call to the installed hook. None: go on; else the refusal, already recorded.
DosError runHook(const DosCall& call);

// ---- Names ----
// Cuts one component to its 8.3 form (upper case, CP437). Empty when the name is invalid.
std::string cutName83(std::string_view component, bool allowWildcards);
bool isDeviceName(std::string_view dosName);            // "NUL", "LPT1.TXT", ...
std::string deviceOf(std::string_view dosName);         // "LPT1" for "LPT1.TXT"
std::string hostNameFromDos(std::string_view dosName);  // CP437 bytes -> UTF-8

// A visible entry of a host directory.
struct Entry {
  std::string dosName;
  std::string hostName;
};
// Visible entries in byte order of their DOS names (case duplicates: first host name wins).
std::vector<Entry> listVisible(const std::string& hostDirectory);
// Looks one DOS name up in a host directory; empty hostName when absent.
std::string lookupEntry(const std::string& hostDirectory, const std::string& dosName);

// The resolution of a path with the parts the services need beyond the public result.
struct Resolution {
  ResolvedPath path;
  std::string parentHost;  // host directory holding the last component
  std::string lastName;    // 8.3 form of the last component ("" for a root)
  std::vector<std::string> components;
};
Result<Resolution> resolve(std::string_view dosPath, PathUse use);
// Runs the hook for a path service, then resolves the call's first path.
Result<Resolution> beginPathCall(const DosCall& call, PathUse use);

// ---- Handles ----
// Checks the invariants of the handle table and share registry; "" or what is wrong.
std::string checkHandleInvariants();

// ---- Attributes and stamps ----
uint8_t hostAttributes(const std::string& hostPath);  // 0xFF when it does not exist
FileStamp stampFromTime(time_t when);
uint32_t clampSize(off_t size);

}  // namespace dos::internal
