// Result and argument helpers shared by the core built-ins.
#include "script/builtins/support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "funcky/disk.h"
#include "script/objmem.h"
#include "script/variables.h"

namespace script::builtins {

RoutineResult TextResult(std::string_view text) {
  RoutineResult r;
  r.text = static_cast<char*>(std::malloc(text.size() + 1));
  if (r.text) {
    if (!text.empty()) std::memcpy(r.text, text.data(), text.size());
    r.text[text.size()] = '\0';
  }
  return r;
}

RoutineResult BufferResult(const MachineArg& buffer, std::string_view text) {
  if (buffer.text) {
    const size_t n = text.size() < buffer.size ? text.size() : buffer.size;
    if (n) std::memcpy(buffer.text, text.data(), n);
    buffer.text[n] = '\0';
  }
  return {};
}

int SetStringResult(Engine& engine, std::string text) {
  if (text.size() >= kHalfSpaceBytes) {
    engine.result = NilValue();
    SetScriptError(engine, ScriptError::OutOfMemory);
    return 0;
  }
  std::byte* bytes = AllocObject(engine, text.size() + 1);
  if (!bytes) {
    engine.result = NilValue();
    return 0;
  }
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  ValueCell cell;
  cell.type = kTypeString;
  cell.length = static_cast<uint16_t>(text.size());
  cell.payload.text = reinterpret_cast<char*>(bytes);
  engine.result = cell;
  return 1;
}

std::string_view CellText(const ValueCell& cell) {
  if (BaseType(cell) != kTypeString || !cell.payload.text) return {};
  return {cell.payload.text, cell.length};
}

bool DriveArgument(Engine& engine, uint16_t argumentCount, int& drive) {
  if (argumentCount == 0) {
    drive = funcky::driveOfSpec("");
    return true;
  }
  if (argumentCount > 1) return false;
  const ValueCell& arg = *GetArgument(engine, 1);
  switch (BaseType(arg)) {
    case kTypeLong:
      drive = arg.payload.integer;
      return true;
    case kTypeDouble:
      drive = std::isfinite(arg.payload.real) && std::fabs(arg.payload.real) < 1e6
                  ? static_cast<int>(std::trunc(arg.payload.real))
                  : -1;
      return true;
    case kTypeString:
      drive = funcky::driveOfSpec(CellText(arg));
      return true;
    default:
      return false;
  }
}

}  // namespace script::builtins
