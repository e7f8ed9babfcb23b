// What a program file is: the kind read from its first bytes, and the program information
// files (PIF) of DOS programs. Both read outside bytes and check every offset first.
//
// The PIF basic section (little-endian, 0x171 bytes):
//   0x000  1  reserved            0x001  1  checksum (not checked: editors disagreed)
//   0x002 30  title, blank-padded  0x020  2  maximum memory   0x022  2  minimum memory
//   0x024 63  program, NUL-ended   0x063  2  flags (0x10 of the low byte: close on exit)
//   0x065 64  start directory      0x0A5 64  parameters       0x0E5 ... screen and memory
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "base/bytes.h"
#include "win16/exec.h"

namespace exec {
namespace {

constexpr size_t kTitleAt = 0x002, kTitleSize = 30;
constexpr size_t kProgramAt = 0x024, kProgramSize = 63;
constexpr size_t kFlagsAt = 0x063;
constexpr uint8_t kCloseOnExit = 0x10;
constexpr size_t kDirectoryAt = 0x065, kDirectorySize = 64;
constexpr size_t kParametersAt = 0x0A5, kParametersSize = 64;
constexpr size_t kMaxMemoryAt = 0x020, kMinMemoryAt = 0x022;

bool endsWithIgnoringCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[s.size() - tail.size() + i])) !=
        std::toupper(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

// A NUL-ended text field; nullopt when the field holds no NUL (a damaged file).
std::optional<std::string> nulField(std::span<const uint8_t> b, size_t at, size_t size) {
  const uint8_t* begin = b.data() + at;
  const uint8_t* end = std::find(begin, begin + size, uint8_t(0));
  if (end == begin + size) return std::nullopt;
  return std::string(begin, end);
}

void putField(std::vector<uint8_t>& out, size_t at, size_t size, const std::string& text, bool nulEnded) {
  size_t n = std::min(text.size(), nulEnded ? size - 1 : size);
  std::memcpy(out.data() + at, text.data(), n);
}

}  // namespace

const char* programKindName(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Native:
      return "native";
    case ProgramKind::Windows:
      return "windows";
    case ProgramKind::Dos:
      return "dos";
    case ProgramKind::Batch:
      return "batch";
    case ProgramKind::Pif:
      return "pif";
    case ProgramKind::Prompt:
      return "prompt";
    case ProgramKind::NotProgram:
      return "not a program";
  }
  return "?";
}

ProgramKind sniffProgram(std::span<const uint8_t> head, uint64_t fileSize, bool executable,
                         std::string_view dosName) {
  auto starts = [&](std::string_view magic) {
    return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
  };
  if (starts("\x7f"
             "ELF") ||
      starts("#!"))
    return executable ? ProgramKind::Native : ProgramKind::NotProgram;
  if (starts("MZ") || starts("ZM")) {
    // A new-format header (NE or PE) at the offset the DOS header names makes it a Windows
    // program; an offset past what was read or past the file leaves it a DOS program.
    if (head.size() >= 0x40) {
      uint32_t at = base::getU32(base::asBytes(head.data(), head.size()), 0x3C);
      if (at >= 0x40 && base::spanFits(head.size(), at, 4) && at + 4 <= fileSize) {
        if (head[at] == 'N' && head[at + 1] == 'E') return ProgramKind::Windows;
        if (head[at] == 'P' && head[at + 1] == 'E' && head[at + 2] == 0 && head[at + 3] == 0)
          return ProgramKind::Windows;
      }
    }
    return ProgramKind::Dos;
  }
  if (endsWithIgnoringCase(dosName, ".COM")) return fileSize > 0 ? ProgramKind::Dos : ProgramKind::NotProgram;
  if (endsWithIgnoringCase(dosName, ".BAT")) return ProgramKind::Batch;
  if (endsWithIgnoringCase(dosName, ".PIF"))
    return fileSize >= kPifMinSize ? ProgramKind::Pif : ProgramKind::NotProgram;
  return ProgramKind::NotProgram;
}

base::ErrorOr<PifInfo> readPif(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPifMinSize)
    return base::makeError(11, "The program information file is " + std::to_string(bytes.size()) +
                                   " bytes long; it needs at least 369.");
  PifInfo info;
  std::string title(reinterpret_cast<const char*>(bytes.data() + kTitleAt), kTitleSize);
  title = title.substr(0, title.find('\0'));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  info.title = title;
  auto program = nulField(bytes, kProgramAt, kProgramSize);
  auto directory = nulField(bytes, kDirectoryAt, kDirectorySize);
  auto parameters = nulField(bytes, kParametersAt, kParametersSize);
  if (!program || !directory || !parameters)
    return base::makeError(11, "The program information file is damaged: a text field has no end.");
  while (!program->empty() && program->back() == ' ') program->pop_back();
  if (program->empty()) return base::makeError(11, "The program information file names no program.");
  info.program = *program;
  info.directory = *directory;
  info.parameters = *parameters;
  info.closeOnExit = (bytes[kFlagsAt] & kCloseOnExit) != 0;
  return info;
}

std::vector<uint8_t> writePif(const PifInfo& info) {
  std::vector<uint8_t> out(kPifMinSize, 0);
  std::memset(out.data() + kTitleAt, ' ', kTitleSize);
  putField(out, kTitleAt, kTitleSize, info.title, false);
  base::Bytes b = base::asBytes(out.data(), out.size());
  base::putU16(b, kMaxMemoryAt, 640);
  base::putU16(b, kMinMemoryAt, 128);
  putField(out, kProgramAt, kProgramSize, info.program, true);
  out[kFlagsAt] = info.closeOnExit ? kCloseOnExit : 0;
  putField(out, kDirectoryAt, kDirectorySize, info.directory, true);
  putField(out, kParametersAt, kParametersSize, info.parameters, true);
  uint8_t sum = 0;
  for (size_t i = 2; i < kPifMinSize; ++i) sum = uint8_t(sum + out[i]);
  out[1] = sum;
  return out;
}

}  // namespace exec
