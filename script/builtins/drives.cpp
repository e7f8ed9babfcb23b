// Directory and drive built-ins over the function library: change, make, remove and rename
// directories, the current directory and drive, drive facts, size and free space.
#include "script/builtins/drives.h"

#include <string>

#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "script/builtins/support.h"

namespace script {
namespace {

using namespace builtins;

RoutineResult DirChange(BuiltinFrame& f) {  // "IC"
  return IntegerResult(funcky::dirSet(f.args[0].text));
}
RoutineResult DirMake(BuiltinFrame& f) {  // "IC"
  return IntegerResult(funcky::dirMake(f.args[0].text));
}
RoutineResult DirRemove(BuiltinFrame& f) {  // "IC"
  return IntegerResult(funcky::dirRemove(f.args[0].text));
}
RoutineResult IsDir(BuiltinFrame& f) {  // "IC"
  return IntegerResult(funcky::dirExists(f.args[0].text));
}
RoutineResult DirRename(BuiltinFrame& f) {  // "ICC" (from, to)
  return IntegerResult(funcky::dirRename(f.args[0].text, f.args[1].text));
}

// "C*" ([drive]): "X:\DIR", "" for a drive that is not valid; a second argument or one of
// another type fails the call (error 1).
RoutineResult DirGetCurrent(BuiltinFrame& f) {
  int drive = 0;
  if (!DriveArgument(f.engine, static_cast<uint16_t>(f.args[0].integer), drive)) return {};
  return TextResult(funcky::driveDirectory(drive));
}

RoutineResult DriveSetCurrent(BuiltinFrame& f) {  // "IC" ("D:")
  const int drive = funcky::driveOfSpec(ArgText(f.args[0]));
  return IntegerResult(drive >= 0 && funcky::driveSet(drive) ? 1 : 0);
}
RoutineResult DriveGetCurrent(BuiltinFrame& f) {  // "%bS1%b*3": "X:"
  const char text[] = {static_cast<char>('A' + funcky::driveGet()), ':'};
  return BufferResult(f.args[0], std::string_view(text, 2));
}
RoutineResult BootDrive(BuiltinFrame&) {  // "I": 0 = A, as the drive arguments count
  return IntegerResult(funcky::bootDriveNumber());
}
RoutineResult DriveCount(BuiltinFrame&) {  // "I"
  return IntegerResult(funcky::driveCount());
}
RoutineResult IsDrive(BuiltinFrame& f) {  // "IC"
  return IntegerResult(funcky::driveValid(funcky::driveOfSpec(ArgText(f.args[0]))));
}
RoutineResult IsFloppy(BuiltinFrame& f) {  // "IC"
  return IntegerResult(funcky::driveIsFloppy(funcky::driveOfSpec(ArgText(f.args[0]))));
}
RoutineResult DriveStatus(BuiltinFrame& f) {  // "II" (0 = A): 0 ready, else the DOS error
  return IntegerResult(funcky::driveStatus(f.args[0].integer));
}
RoutineResult DriveLetters(BuiltinFrame& f) {  // "%bS1%b*27"
  return BufferResult(f.args[0], funcky::driveLetters());
}
RoutineResult DosBuffers(BuiltinFrame&) {  // "I"
  return IntegerResult(funcky::dosBuffers());
}

// "L*" ([drive]): bytes, -1 for a drive that is not valid, 0 for arguments it cannot take.
RoutineResult driveBytes(BuiltinFrame& f, int64_t (*measure)(int)) {
  int drive = 0;
  if (!DriveArgument(f.engine, static_cast<uint16_t>(f.args[0].integer), drive)) return IntegerResult(0);
  return IntegerResult(static_cast<int32_t>(measure(drive)));
}

RoutineResult DriveSize(BuiltinFrame& f) {
  return driveBytes(f, funcky::driveTotalBytes);
}
RoutineResult DriveSpace(BuiltinFrame& f) {
  return driveBytes(f, funcky::driveFreeBytes);
}

}  // namespace

const BuiltinRow kDriveBuiltins[17] = {
    {"DIRCHANGE", "IC", DirChange},
    {"DIRMAKE", "IC", DirMake},
    {"DIRREMOVE", "IC", DirRemove},
    {"ISDIR", "IC", IsDir},
    {"DIRGETCURRENT", "C*", DirGetCurrent},
    {"DIRRENAME", "ICC", DirRename},
    {"DRIVESETCUR", "IC", DriveSetCurrent},
    {"DRIVEGETCUR", "%bS1%b*3", DriveGetCurrent},
    {"SYSBOOTDRIVE", "I", BootDrive},
    {"DRIVECOUNT", "I", DriveCount},
    {"ISDRIVE", "IC", IsDrive},
    {"ISFLOPPY", "IC", IsFloppy},
    {"DRIVESTATUS", "II", DriveStatus},
    {"DRIVESTR", "%bS1%b*27", DriveLetters},
    {"SYSBUFFERS", "I", DosBuffers},
    {"DRIVESIZE", "L*", DriveSize},
    {"DRIVESPACE", "L*", DriveSpace},
};

}  // namespace script
