// File built-ins: DOS file access by handle through the function library (so drive letters,
// the task's current directories and DOS errors apply), and the file tests.
#include "script/builtins/files.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "script/builtins/support.h"
#include "script/objmem.h"
#include "script/variables.h"

namespace script {
namespace {

using namespace builtins;

// Reads exactly `count` bytes into `bytes`; a short read leaves zeros after what was read.
void readZeroFilled(int handle, std::byte* bytes, size_t count) {
  std::memset(bytes, 0, count);
  (void)funcky::fileRead(handle, bytes, static_cast<uint32_t>(count));
}

RoutineResult FileCreate(BuiltinFrame& f) {  // "IC" (name)
  return IntegerResult(funcky::fileCreate(f.args[0].text, 0));
}

// "IC*" (name [, mode]): mode 2 (read and write) unless given as a long, a numeric string
// or a double (truncated).
RoutineResult FileOpen(BuiltinFrame& f) {
  int mode = funcky::kOpenReadWrite;
  if (f.args[1].integer >= 1) {
    const ValueCell& m = *GetArgument(f.engine, 2);
    if (BaseType(m) == kTypeLong) mode = m.payload.integer;
    if (BaseType(m) == kTypeString) mode = funcky::atoi32(std::string(CellText(m)).c_str());
    if (BaseType(m) == kTypeDouble)
      mode = std::fabs(m.payload.real) < 1e6 ? static_cast<int>(std::trunc(m.payload.real)) : -1;
  }
  return IntegerResult(funcky::fileOpen(f.args[0].text, mode));
}

RoutineResult FileClose(BuiltinFrame& f) {  // "II"
  return IntegerResult(funcky::fileClose(f.args[0].integer) ? 1 : 0);
}

// "IIV" (handle, value): a long's 4 bytes or a double's 8 (little-endian), or a string's
// bytes; other types write nothing. The bytes written (0 on failure).
RoutineResult FileWrite(BuiltinFrame& f) {
  const ValueCell& v = *GetArgument(f.engine, 2);
  std::array<std::byte, 8> number{};
  const void* bytes = number.data();
  size_t count = 0;
  switch (BaseType(v)) {
    case kTypeLong:
      base::putI32(number, 0, v.payload.integer);
      count = 4;
      break;
    case kTypeDouble:
      base::putF64(number, 0, v.payload.real);
      count = 8;
      break;
    case kTypeString:
      bytes = v.payload.text;
      count = v.length;
      break;
    default:
      return IntegerResult(0);
  }
  if (count == 0) return IntegerResult(0);
  const int32_t written = funcky::fileWrite(f.args[0].integer, bytes, static_cast<uint32_t>(count));
  return IntegerResult(written < 0 ? 0 : written);
}

// "*II" (handle, n): a new string of the bytes read (at most n; "" at the end of the file);
// NIL when the read fails or the string cannot be had.
RoutineResult FileRead(BuiltinFrame& f) {
  Engine& engine = f.engine;
  const size_t wanted = f.args[1].integer < 0 ? 0 : static_cast<size_t>(f.args[1].integer);
  engine.result = NilValue();
  std::byte* bytes = AllocObject(engine, wanted + 1);
  if (!bytes) return {};
  const int32_t got = wanted ? funcky::fileRead(f.args[0].integer, bytes, static_cast<uint32_t>(wanted)) : 0;
  if (got < 0) return {};
  bytes[got] = std::byte{0};
  ValueCell cell;
  cell.type = kTypeString;
  cell.length = static_cast<uint16_t>(got);
  cell.payload.text = reinterpret_cast<char*>(bytes);
  engine.result = cell;
  return {};
}

RoutineResult FileReadLong(BuiltinFrame& f) {  // "LI"
  std::array<std::byte, 4> bytes;
  readZeroFilled(f.args[0].integer, bytes.data(), bytes.size());
  return IntegerResult(base::getI32(bytes, 0));
}

RoutineResult FileReadDouble(BuiltinFrame& f) {  // "DI"
  std::array<std::byte, 8> bytes;
  readZeroFilled(f.args[0].integer, bytes.data(), bytes.size());
  return RealResult(base::getF64(bytes, 0));
}

RoutineResult FileErase(BuiltinFrame& f) {  // "IC"
  return IntegerResult(funcky::fileErase(f.args[0].text));
}
RoutineResult FileSeek(BuiltinFrame& f) {  // "LILI" (handle, offset, origin)
  return IntegerResult(funcky::fileSeek(f.args[0].integer, f.args[1].integer, f.args[2].integer));
}
RoutineResult FileAtEnd(BuiltinFrame& f) {  // "II"
  return IntegerResult(funcky::fileAtEnd(f.args[0].integer));
}
RoutineResult FileTell(BuiltinFrame& f) {  // "LI"
  return IntegerResult(funcky::fileTell(f.args[0].integer));
}
RoutineResult FileLength(BuiltinFrame& f) {  // "LI"
  return IntegerResult(funcky::fileSize(f.args[0].integer));
}
RoutineResult FileSeekLine(BuiltinFrame& f) {  // "IILI" (handle, line, origin)
  return IntegerResult(funcky::fileSeekLine(f.args[0].integer, f.args[1].integer, f.args[2].integer));
}
RoutineResult FileReadLine(BuiltinFrame& f) {  // "CI": "" at the end of the file
  std::string line;
  (void)funcky::fileReadLine(f.args[0].integer, line);
  return TextResult(line);
}
RoutineResult IsFile(BuiltinFrame& f) {  // "ICI" (name, attributes)
  return IntegerResult(funcky::fileExists(f.args[0].text, f.args[1].integer));
}
RoutineResult FileExists(BuiltinFrame& f) {  // "IC": ISFILE(name, 0)
  return IntegerResult(funcky::fileExists(f.args[0].text, 0));
}

// "*C*": registered for scripts that call it; does nothing and gives NIL.
RoutineResult Dir(BuiltinFrame& f) {
  f.engine.result = NilValue();
  return {};
}

}  // namespace

const BuiltinRow kFileBuiltins[17] = {
    {"FILEOPEN", "IC*", FileOpen},
    {"FILECLOSE", "II", FileClose},
    {"FILEWRITE", "IIV", FileWrite},
    {"FILEREAD", "*II", FileRead},
    {"FILEREADLONG", "LI", FileReadLong},
    {"FILEREADDOUBLE", "DI", FileReadDouble},
    {"FILECREATE", "IC", FileCreate},
    {"FILEERASE", "IC", FileErase},
    {"FILESEEK", "LILI", FileSeek},
    {"FILEEOF", "II", FileAtEnd},
    {"FILETELL", "LI", FileTell},
    {"FILELEN", "LI", FileLength},
    {"FILESEEKLINE", "IILI", FileSeekLine},
    {"FILEREADLINE", "CI", FileReadLine},
    {"ISFILE", "ICI", IsFile},
    {"FILE", "IC", FileExists},
    {"DIR", "*C*", Dir},
};

}  // namespace script
