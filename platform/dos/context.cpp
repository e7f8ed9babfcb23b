// DOS state that is not about files: the per-task context and its last error, the
// errno and 59h tables, the DOS-call hook, the critical-error callback, the SHARE
// switch, the version, the date and time of 2Ah/2Ch and the "dos" trace.
#include <cerrno>
#include <cstdio>

#include "base/clock.h"
#include "base/trace.h"
#include "dosapi/dos.h"
#include "dosint.h"

namespace dos {
namespace {

DosContext& defaultContext() {
  static DosContext context;
  return context;
}

DosContext* current = nullptr;
DosCallHook callHook;
CriticalErrorHandler criticalHandler;
bool shareSwitch = true;
DosVersion dosVersion{6, 22};
constexpr int kMaxMediaRetries = 10000;

struct ErrorRow {
  DosError code;
  uint8_t errorClass, action, locus;
};

// Class: 1 out of resource, 3 authorization, 5 hardware, 7 application, 8 not found,
// 10 locked, 12 already exists, 13 unknown. Action: 2 delay and retry, 3 prompt,
// 4 abort after clean-up, 5 abort at once, 7 retry after the user acts.
// Locus: 1 unknown, 2 block device, 5 memory.
constexpr ErrorRow kErrorTable[] = {
    {DosError::InvalidFunction, 7, 4, 1}, {DosError::FileNotFound, 8, 3, 2},
    {DosError::PathNotFound, 8, 3, 2},    {DosError::TooManyOpenFiles, 1, 4, 1},
    {DosError::AccessDenied, 3, 3, 2},    {DosError::InvalidHandle, 7, 4, 1},
    {DosError::OutOfMemory, 1, 5, 5},     {DosError::InvalidAccess, 7, 4, 1},
    {DosError::InvalidDrive, 8, 3, 2},    {DosError::CurrentDirectory, 3, 3, 2},
    {DosError::NotSameDevice, 13, 3, 2},  {DosError::NoMoreFiles, 8, 3, 2},
    {DosError::NotReady, 5, 7, 2},        {DosError::SharingViolation, 10, 2, 2},
    {DosError::LockViolation, 10, 2, 2},  {DosError::SharingBufferExceeded, 1, 2, 2},
    {DosError::FileExists, 12, 3, 2},     {DosError::InvalidParameter, 7, 4, 1},
};

}  // namespace

ExtendedError extendedErrorFor(DosError code) {
  for (const ErrorRow& row : kErrorTable)
    if (row.code == code) return {static_cast<uint16_t>(code), row.errorClass, row.action, row.locus};
  if (code == DosError::None) return {};
  return {static_cast<uint16_t>(code), 13, 4, 1};
}

DosError errorFromErrno(int hostErrno, ErrnoUse use) {
  const bool lock = use == ErrnoUse::Lock;
  switch (hostErrno) {
    case 0:
      return DosError::None;
    case ENOENT:
      return DosError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::PathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::TooManyOpenFiles;
    case EACCES:
    case EAGAIN:
      return lock ? DosError::LockViolation : DosError::AccessDenied;
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
      return DosError::AccessDenied;
    case EBADF:
      return lock ? DosError::AccessDenied : DosError::InvalidHandle;  // lock on a read-only fd
    case ENOMEM:
      return DosError::OutOfMemory;
    case EXDEV:
      return DosError::NotSameDevice;
    case ENOLCK:
      return DosError::SharingBufferExceeded;
    case EEXIST:
      return DosError::FileExists;
    case EOPNOTSUPP:
    case EINVAL:
      return lock ? DosError::InvalidFunction : DosError::AccessDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return DosError::NotReady;
    default:
      return lock ? DosError::LockViolation : DosError::AccessDenied;
  }
}

DosContext::DosContext() {
  dta = defaultDta.data();
}

DosContextState DosContext::Save() const {
  return {currentDrive, currentDirs, dta == defaultDta.data() ? nullptr : dta, lastError};
}

void DosContext::Restore(const DosContextState& state) {
  currentDrive = state.currentDrive;
  currentDirs = state.currentDirs;
  dta = state.dta ? state.dta : defaultDta.data();
  lastError = state.lastError;
}

DosContext& currentContext() {
  return current ? *current : defaultContext();
}
void setCurrentContext(DosContext* context) {
  current = context;
}
DosError lastError() {
  return static_cast<DosError>(currentContext().lastError.code);
}
ExtendedError extendedError() {
  return currentContext().lastError;
}
void setLastError(DosError error) {
  currentContext().lastError = extendedErrorFor(error);
}

void setCriticalErrorHandler(CriticalErrorHandler handler) {
  criticalHandler = std::move(handler);
}
void SetCallHook(DosCallHook hook) {
  callHook = std::move(hook);
}

void setShareLoaded(bool loaded) {
  shareSwitch = loaded;
}
bool shareLoaded() {
  return shareSwitch;
}
void setDosVersion(uint8_t major, uint8_t minor) {
  dosVersion = {major, minor};
}
DosVersion version() {
  return dosVersion;
}

DosDateTime getDateTime() {
  base::LocalDateTime now = base::localNow();
  return {now.year, now.month,  now.day,    now.dayOfWeek,
          now.hour, now.minute, now.second, now.millisecond / 10};
}

namespace internal {

DosError setError(DosError error) {
  currentContext().lastError = extendedErrorFor(error);
  if (base::traceEnabled("dos")) base::trace("dos", "  -> error " + std::to_string(static_cast<int>(error)));
  return error;
}

void clearError() {
  currentContext().lastError = {};
}

DosError checkMedia(int index) {
  // A handler that answers Retry for ever would hang the caller; DOS gave up never,
  // a test or a stuck dialog must not.
  for (int tries = 0; tries < kMaxMediaRetries; ++tries) {
    Drive* d = drive(index);
    if (!d) return DosError::InvalidDrive;
    if (d->info.mediaPresent) return DosError::None;
    CriticalAnswer answer =
        criticalHandler ? criticalHandler(index, DosError::NotReady) : CriticalAnswer::Fail;
    if (answer != CriticalAnswer::Retry) return DosError::NotReady;
  }
  return DosError::NotReady;
}

DosCall makeCall(uint8_t ah, uint8_t al, std::string_view path, std::string_view path2) {
  DosCall call;
  call.ah = ah;
  call.al = al;
  call.path = path;
  call.path2 = path2;
  const DosContext& context = currentContext();
  call.currentDrive = context.currentDrive;
  // A restored state may name no drive; the service then fails with error 15.
  if (context.currentDrive < context.currentDirs.size())
    call.currentDir = context.currentDirs[context.currentDrive];
  return call;
}

DosError runHook(const DosCall& call) {
  if (base::traceEnabled("dos")) {
    char line[64];
    std::snprintf(line, sizeof line, "AH=%02X AL=%02X BX=%04X ", call.ah, call.al, call.bx);
    base::trace("dos", line + call.path + (call.path2.empty() ? "" : " -> " + call.path2));
  }
  if (!callHook) return DosError::None;
  DosVerdict verdict = callHook(call);
  if (verdict.allow) return DosError::None;
  ExtendedError error = verdict.error;
  if (error.code == 0) error = extendedErrorFor(DosError::AccessDenied);
  currentContext().lastError = error;
  return static_cast<DosError>(error.code);
}

}  // namespace internal
}  // namespace dos
