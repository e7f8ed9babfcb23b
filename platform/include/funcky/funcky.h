// The function library: the file services the storage engine is built on, and the
// string, memory and date helpers it uses. Paths are DOS paths ("F:\CORVA\SYSTEM.DAT",
// relative ones against the calling context's current drive and directory), resolved
// by the DOS layer through the machine's drive map. Results follow the library's
// conventions: handles or -1, nonzero success, and the DOS error in lastDosError().
#pragma once

#include <cstddef>
#include <cstdint>

namespace funcky {

// DOS open modes the engine uses (access in bits 0-2, sharing in bits 4-6).
enum OpenMode : int {
  kOpenRead = 0x00,       // read, compatibility mode
  kOpenReadWrite = 0x02,  // read/write, compatibility mode
  kOpenReadWriteExclusive = 0x12,
  kOpenReadDenyNone = 0x40,
  kOpenReadWriteDenyNone = 0x42,
};

enum SeekOrigin : int { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// ---- File services ------------------------------------------------------------
// Every service clears the last DOS error when it starts and records it on failure.

int fileOpen(const char* path, int mode);                    // handle, or -1
int fileCreate(const char* path, int attributes);            // new or truncated file: handle, or -1
int fileCreateNew(const char* path, int attributes);         // -1 (error 80) when the file exists
int fileClose(int handle);                                   // nonzero ok, 0 failed
int32_t fileRead(int handle, void* buffer, uint32_t count);  // bytes read, 0 at end, -1 error
int32_t fileWrite(int handle, const void* buffer,
                  uint32_t count);                         // bytes written, -1 error; 0 writes nothing
int32_t fileSeek(int handle, int32_t offset, int origin);  // new position, -1 on error
int32_t fileSize(int handle);                              // length; position unchanged; -1 on error
// DOS function 5Ch: lock (1) or unlock (0) [offset, offset + length). 1 ok, 0 failed.
int lockRange(int handle, uint32_t offset, uint32_t length, int lock);
int commitFile(int handle);   // makes data durable (fsync); never drops locks. 1 ok, 0 failed
int shareLoaded(int handle);  // 1 when file sharing (SHARE) is available for this file
int lastDosError();           // DOS error code of the last failing service, 0 after a success

// Current drive and directory of the calling context (the script scheduler saves and
// restores them at each task switch). Drives: 0 = A.
int driveGet();           // current drive
int driveSet(int drive);  // 1 ok, 0 (error 15) when the drive is not mapped
// "X:\DIR\SUB" of a drive (-1 = the current one) into out (at least 67 bytes); 1 ok, 0 failed.
int dirGet(int drive, char* out);
int dirSet(const char* path);  // change directory (DOS 3Bh); 1 ok, 0 failed

void* farAlloc(uint32_t size);  // the general allocator; null when out of memory
void farFree(void* block);

struct DosDate {
  int year;   // e.g. 2026
  int month;  // 1-12
  int day;    // 1-31
};
DosDate todayDate();  // from the platform's wall clock (injectable in tests)

// ---- String and memory helpers -------------------------------------------------

// Splits "X:\DIR\NAME.EXT" into its parts (each buffer may be null; sizes are the DOS
// maxima: drive 3, dir 66, name 9, ext 5 including the dot). Returns 1, or 0 when a part
// does not fit its buffer (that part is left empty, never cut).
int pathSplit(const char* path, char* drive, char* dir, char* name, char* ext);
// Joins the parts back; out must hold 128 bytes. Returns out, or null (out empty) when
// the path would be longer than 127 bytes.
char* pathMake(char* out, const char* drive, const char* dir, const char* name, const char* ext);

char* strUpperCopy(char* dest, const char* src);             // upper-cased copy; returns dest
int memCompareFold(const void* a, const void* b, size_t n);  // case-folding compare of n bytes
int memCompare(const void* a, const void* b, size_t n);      // unsigned bytes: <0, 0, >0
void* memCopy(void* dest, const void* src, size_t n);
void* memFill(void* dest, int byte, size_t n);
const void* memFind(const void* haystack, int byte, size_t n);  // first occurrence or null
char* strTrim(char* text);         // removes leading and trailing blanks in place; returns text
char* strRTrim(char* text);        // removes trailing blanks in place
char* strLTrim(char* text);        // removes leading blanks in place
int16_t atoi16(const char* text);  // leading blanks, optional sign, decimal digits
int32_t atoi32(const char* text);
char* itoa16(int16_t value, char* out);  // decimal text; returns out
char* itoa32(int32_t value, char* out);

}  // namespace funcky
