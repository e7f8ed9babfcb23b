// The DOS view of the machine: drive letters mapped to host directories with their
// facts, DOS paths, per-context current drive and directory, the int 21h services as
// typed functions (a value or a DosError), share modes, byte-range locks, DOS errors,
// device names, the critical-error callback and the DOS-call hook.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---- Errors -----------------------------------------------------------------------

enum class DosError : uint16_t {
  None = 0,
  InvalidFunction = 1,  // also: locking not available (SHARE off, file system without locks)
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  OutOfMemory = 8,
  InvalidAccess = 12,
  InvalidDrive = 15,
  CurrentDirectory = 16,
  NotSameDevice = 17,
  NoMoreFiles = 18,
  NotReady = 21,
  SharingViolation = 32,
  LockViolation = 33,
  SharingBufferExceeded = 36,
  FileExists = 80,
  InvalidParameter = 87,
};

// A service result: a value, or the DOS error that stopped the service.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(DosError error) : error_(error) {}      // NOLINT
  bool ok() const { return error_ == DosError::None; }
  explicit operator bool() const { return ok(); }
  DosError error() const { return error_; }
  const T& value() const { return value_; }
  T& value() { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
  DosError error_ = DosError::None;
};

struct Done {};  // the value of a service that returns nothing
using Status = Result<Done>;

// Extended error (59h): code with its class, action and locus.
struct ExtendedError {
  uint16_t code = 0;
  uint8_t errorClass = 0;
  uint8_t action = 0;
  uint8_t locus = 0;
};
ExtendedError extendedErrorFor(DosError code);  // the 59h table
// Maps a host errno to a DOS error (the single table; callers refine 2 versus 3). Locks
// read EAGAIN/EACCES as 33 and EINVAL/EOPNOTSUPP (no locks on the file system) as 1;
// other services never report 1.
enum class ErrnoUse { File, Lock };
DosError errorFromErrno(int hostErrno, ErrnoUse use = ErrnoUse::File);

// ---- Drive map ----------------------------------------------------------------------

enum class DriveType { Floppy, Hard, Network, CdRom, Ram, Subst };

// Facts of one drive, as the host configuration describes it.
struct DriveInfo {
  DriveType type = DriveType::Hard;
  std::string label;                  // volume label, at most 11 characters ("" = none)
  bool removable = false;             // IOCTL 4408h
  bool remote = false;                // IOCTL 4409h bit 12
  std::optional<uint64_t> size;       // bytes; empty = from the host file system
  std::optional<uint64_t> freeBytes;  // bytes; empty = from the host file system
  int cmos = 0;                       // diskette type 1-4 for floppies
  bool mediaPresent = true;           // false: "drive not ready" (critical error, then 21)
};

// The facts a type implies when the host file gives no more (removable for floppies,
// remote for network drives).
DriveInfo defaultDriveInfo(DriveType type);

// Maps a drive letter (A-Z, any case) to a host directory, replacing an earlier mapping.
// The host configuration loader and the tests use them.
void mapDrive(char letter, const std::string& hostDirectory, DriveType type = DriveType::Hard);
void mapDrive(char letter, const std::string& hostDirectory, const DriveInfo& info);
void unmapDrive(char letter);
bool isDriveMapped(char letter);
std::optional<DriveInfo> driveInfo(char letter);    // empty when not mapped
std::optional<std::string> driveRoot(char letter);  // host directory, empty when not mapped
void setMediaPresent(char letter, bool present);    // media inserted or removed

// ---- Paths --------------------------------------------------------------------------

constexpr size_t kMaxPath = 127;       // full DOS path "X:\...", without the NUL
constexpr size_t kMaxCurrentDir = 63;  // current directory without "X:\" (47h buffer of 64)

struct ResolvedPath {
  std::string dosPath;   // canonical "X:\DIR\NAME.EXT", upper case
  std::string hostPath;  // host path (for a name that does not exist yet: its creation name)
  int drive = 0;         // 0 = A
  bool exists = false;   // the last component exists on the host
  bool isDirectory = false;
  std::string device;  // "NUL", "CON", "LPT1", ... when the name is a device
};

enum class PathUse { File, Wildcard };  // Wildcard: ? and * allowed in the last component

// Resolves a DOS path against the current context. Errors: 3 path (too long, UNC, bad
// directory), 2 invalid last component, 15 unknown drive, 21 drive without media.
Result<ResolvedPath> resolvePath(std::string_view dosPath, PathUse use = PathUse::File);
// The DOS form of a host path (longest drive prefix, visible 8.3 components), if any.
std::optional<std::string> dosPathFromHost(const std::string& hostPath);
// The DOS form of a host directory entry name: upper-cased, CP437, valid 8.3; else empty.
std::optional<std::string> visibleDosName(std::string_view hostName);
// CP437 upper case of one byte (the DOS table: accented letters to their capitals).
unsigned char upperCp437(unsigned char c);

// ---- Context --------------------------------------------------------------------------

// The saved DOS state of one script task: "X:" and the current directories.
struct DosContextState {
  uint8_t currentDrive = 2;
  std::array<std::string, 26> currentDirs;
  uint8_t* dta = nullptr;
  ExtendedError lastError;
};

// Per-task DOS state: current drive, 26 current directories (without "X:\"), DTA, last
// error. The process's own directory is never changed.
class DosContext {
 public:
  DosContext();
  DosContext(const DosContext& other) : DosContext() { Restore(other.Save()); }
  DosContext& operator=(const DosContext& other) {
    if (this != &other) Restore(other.Save());
    return *this;
  }
  DosContextState Save() const;
  void Restore(const DosContextState& state);

  uint8_t currentDrive = 2;                 // 0 = A; C by default
  std::array<std::string, 26> currentDirs;  // "" = root, else "DIR\SUB"
  uint8_t* dta = nullptr;                   // find data transfer area (at least 43 bytes)
  ExtendedError lastError;
  std::array<uint8_t, 128> defaultDta{};
};

DosContext& currentContext();
// Makes `context` current (null: the process's default context). The scheduler switches it.
void setCurrentContext(DosContext* context);
// The last error of the current context (0 after a successful service).
DosError lastError();
ExtendedError extendedError();  // 59h
// Records an error for a wrapper that refuses an argument before calling a service.
void setLastError(DosError error);

// ---- Critical errors and the DOS-call hook -------------------------------------------------

enum class CriticalAnswer { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };
// Called when a service meets a drive without media; Retry repeats the check, anything
// else fails the service with error 21. Default (none installed): Fail.
using CriticalErrorHandler = std::function<CriticalAnswer(int drive, DosError error)>;
void setCriticalErrorHandler(CriticalErrorHandler handler);

struct DosCall {
  uint16_t vm = 1;  // in-process calls of the shell run in the system VM
  uint8_t ah = 0, al = 0;
  uint16_t bx = 0, cx = 0, dx = 0, di = 0, si = 0;
  std::string path;               // first path (as given)
  std::string path2;              // second path (rename)
  std::array<uint8_t, 12> fcb{};  // drive + 11 name bytes (FCB services)
  uint8_t currentDrive = 0;
  std::string currentDir;
};

struct DosVerdict {
  bool allow = true;
  uint16_t ax = 0;      // AX returned on refusal (normally the error code)
  ExtendedError error;  // what 59h then reports
};

// Installed by the driver host; called before each service acts. Default: none.
using DosCallHook = std::function<DosVerdict(const DosCall&)>;
void SetCallHook(DosCallHook hook);

// ---- System switches and facts -----------------------------------------------------------

void setShareLoaded(bool loaded);                  // false: every lock reports error 1 and no sharing checks
bool shareLoaded();                                // int 2Fh 1000h
void setDosVersion(uint8_t major, uint8_t minor);  // default 6.22
struct DosVersion {
  uint8_t major, minor;
};
DosVersion version();  // 30h

struct DosDateTime {
  int year = 1980, month = 1, day = 1;
  int dayOfWeek = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
DosDateTime getDateTime();  // 2Ah/2Ch, from the platform's wall clock (base::localNow)

// ---- Handle services ------------------------------------------------------------------------

using Handle = uint16_t;
constexpr int kMaxHandles = 255;

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Paths are DOS paths (see resolvePath); handles are the lowest free of 0-254 (0-4 are
// CON, CON, CON, AUX, PRN); 4 when none is free. Share checks give 32.
// 3Ch: creates or truncates, read/write in compatibility mode; 5 over a read-only file.
Result<Handle> createFile(std::string_view path, uint8_t attributes);
// 3Dh: mode = access (0 read, 1 write, 2 both) | sharing (0x00 compatibility, 0x10 deny
// all, 0x20 deny write, 0x30 deny read, 0x40 deny none); 12 for other modes.
Result<Handle> openFile(std::string_view path, uint8_t mode);
Status closeFile(Handle handle);  // 3Eh: releases the locks of its description when the last handle goes
// 3Fh: reads up to count bytes (fewer at the end, 0 there); 5 on a write-only handle.
Result<uint32_t> readFile(Handle handle, void* buffer, uint32_t count);
// 40h: a full disk gives a short count, not an error; count 0 sets the length to the position.
Result<uint32_t> writeFile(Handle handle, const void* buffer, uint32_t count);
// 42h: origin 0 takes offset as unsigned, 1 and 2 as signed; past the end is allowed,
// before the start or beyond 32 bits gives 87.
Result<uint32_t> seekFile(Handle handle, int32_t offset, uint8_t origin);
Result<Handle> duplicateHandle(Handle handle);                            // 45h: shares position and locks
Result<Handle> createNewFile(std::string_view path, uint8_t attributes);  // 5Bh; 80 if it exists
struct TempFile {
  Handle handle;
  std::string path;
};
// 5Ah: a new file with a unique 8-hex-digit name in `directory` ("X:\DIR\" or "X:\DIR").
Result<TempFile> createTempFile(std::string_view directory, uint8_t attributes);
enum : uint8_t { kActionOpen = 0x01, kActionReplace = 0x02, kActionCreate = 0x10 };
struct ExtendedOpen {
  Handle handle;
  uint8_t actionTaken;
};  // 1 opened, 2 created, 3 replaced
// 6Ch: action low nibble when the file exists (0 fail with 80, 1 open, 2 replace), high
// nibble when it does not (0 fail with 2, 1 create); 87 for other actions.
Result<ExtendedOpen> extendedOpen(std::string_view path, uint8_t mode, uint8_t attributes, uint8_t action);
// 5Ch: an OFD lock, conflicting with every other description in any process (33). A range
// overlapping one of the handle's own is 33; unlock needs the exact range (else 33);
// length 0 is 1; with SHARE off every call is 1.
Status lockRegion(Handle handle, uint32_t offset, uint32_t length);    // 5Ch AL=0
Status unlockRegion(Handle handle, uint32_t offset, uint32_t length);  // 5Ch AL=1
Status commitFile(Handle handle);                                      // 68h: fsync, keeps locks
// Bytes written to a recording device (CON, AUX, PRN, LPTn, COMn, CLOCK$) since the last call.
std::string takeDeviceOutput(std::string_view device);
// Routes what is written to a device (the print module takes LPTn) instead of recording
// it; an empty function restores recording.
using DeviceSink = std::function<void(std::string_view bytes)>;
void setDeviceSink(std::string_view device, DeviceSink sink);

// ---- File and directory services ----------------------------------------------------------

Status deleteFile(std::string_view path);  // 41h: 5 for read-only files, directories, devices
// 56h: moves within one drive (17 across drives); 5 when the target exists.
Status renameFile(std::string_view from, std::string_view to);
// 4300h/4301h: read-only is the owner's write bit; hidden, system and archive live in
// user.DOSATTRIB (without extended attributes they read 0, 0, 1 and setting them is
// accepted without effect); 5 when asked to set directory or volume bits.
Result<uint8_t> getAttributes(std::string_view path);
Status setAttributes(std::string_view path, uint8_t attributes);
struct FileStamp {
  uint16_t time = 0, date = 0;
};                                                    // DOS words
Result<FileStamp> getFileStamp(Handle handle);        // 5700h
Status setFileStamp(Handle handle, FileStamp stamp);  // 5701h

// One find result, also written to the DTA (attr @21, time @22, date @24, size @26, name @30).
struct FindEntry {
  uint8_t attributes = 0;
  FileStamp stamp;
  uint32_t size = 0;
  std::string name;  // "NAME.EXT"
};
// 4Eh/4Fh: entries in byte order of their 8.3 names, "." and ".." first in subdirectories;
// hidden, system and directories only when the mask has them; 08h alone finds the label
// in the root; 18 at the end. The search state lives in the current context's DTA.
Result<FindEntry> findFirst(std::string_view pattern, uint8_t attributes);
Result<FindEntry> findNext();
FindEntry decodeFindData(const uint8_t* dta);
Result<std::string> volumeLabel(int drive);  // extended-FCB search 11h with attribute 08h

Status makeDirectory(std::string_view path);      // 39h: 5 when the name exists
Status removeDirectory(std::string_view path);    // 3Ah: 5 when not empty, 16 for a current directory
Status changeDirectory(std::string_view path);    // 3Bh: the context's directory of that drive
Result<std::string> currentDirectory(int drive);  // 47h: drive 0 = current, 1 = A; no "X:\"

// ---- Drive services -----------------------------------------------------------------------

int currentDrive();          // 19h: 0 = A
int selectDrive(int drive);  // 0Eh: 0 = A; returns the number of drive letters
struct DiskSpace {
  uint16_t sectorsPerCluster, availableClusters, bytesPerSector, totalClusters;
};
Result<DiskSpace> diskFreeSpace(int drive);  // 36h: drive 0 = current, 1 = A
struct AllocationInfo {
  uint8_t sectorsPerCluster, mediaDescriptor;
  uint16_t bytesPerSector, totalClusters;
};
Result<AllocationInfo> allocationInfo(int drive);  // 1Ch: drive 0 = current, 1 = A
Result<bool> isRemovable(int drive);               // 4408h: drive 0 = current, 1 = A
Result<uint16_t> deviceAttributes(int drive);      // 4409h: bit 12 = remote
void diskReset();                                  // 0Dh: makes every open file durable
int bootDrive();                                   // 3305h: 1 = A
void setBootDrive(int drive);
// CD-ROM (int 2Fh 1500h): number of CD drives and the first (0 = A); 150Bh: is it one.
struct CdRomInfo {
  int count;
  int first;
};
CdRomInfo cdromInfo();
bool isCdRom(int drive);
// Absolute read (int 25h) of one sector, used as a drive-ready test: 21 without media.
Status absoluteRead(int drive, uint32_t sector, void* buffer512);

// Closes every open handle and clears the device recordings (tests). A forked child
// starts with a table of its own at its first call.
void resetHandles();

}  // namespace dos
