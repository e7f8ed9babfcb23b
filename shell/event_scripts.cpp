// The user event object, its default script, the event code and GETEVENT.
#include "shell/event_scripts.h"

#include <algorithm>
#include <cstring>

#include "dosapi/dos.h"
#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/report.h"
#include "shell/services.h"

namespace shell {

namespace {

// The head every object header begins with (the object records own the rest).
constexpr size_t kHeaderSize = 254;
constexpr size_t kIdField = 0, kIdFieldSize = 16;
constexpr size_t kTextField = 16, kTextFieldSize = 66;
constexpr size_t kCategoryField = 82, kAccessLevelField = 84, kStyleField = 110, kOptionsField = 112;
constexpr size_t kBackColourField = 190;
// An object record holds at most 65,535 bytes: its header, no token, and the source with its NUL.
constexpr size_t kMaxSourceLength = 65'535 - kHeaderSize - 1;
constexpr uint8_t kOpenReadShared = 0x40;

void setField(uint8_t* header, size_t at, size_t size, std::string_view text) {
  std::memset(header + at, 0, size);
  std::memcpy(header + at, text.data(), std::min(text.size(), size - 1));
}

void setWord(uint8_t* header, size_t at, uint16_t value) {
  header[at] = static_cast<uint8_t>(value);
  header[at + 1] = static_cast<uint8_t>(value >> 8);
}

enum class SourceRead { Missing, TooLong, Read };

// The whole text of a file up to its first NUL.
SourceRead readSourceFile(const std::string& path, std::string& text) {
  if (funcky::fileExists(path.c_str(), 0) != 1) return SourceRead::Missing;
  const auto opened = dos::openFile(path, kOpenReadShared);
  if (!opened) return SourceRead::Missing;
  const dos::Handle handle = *opened;
  SourceRead result = SourceRead::Missing;
  const auto end = dos::seekFile(handle, 0, 2);
  if (end && *end > kMaxSourceLength) {
    result = SourceRead::TooLong;
  } else if (end && dos::seekFile(handle, 0, 0)) {
    text.assign(*end, '\0');
    const auto got = dos::readFile(handle, text.data(), *end);
    if (got && *got == *end) {
      text.resize(std::strlen(text.c_str()));
      result = SourceRead::Read;
    }
  }
  (void)dos::closeFile(handle);
  return result;
}

int16_t getEvent() {
  return static_cast<int16_t>(GETEVENT());
}

constexpr script::BuiltinRow kRows[] = {
    {"GETEVENT", "I", script::Routine<getEvent>},
};

}  // namespace

std::string DefaultUserScript() {
  static constexpr const char* kLines[] = {
      "switch(GetEvent())",
      "  case 0    // ERROR",
      "    msgbox(0, 'Warning! An error has been detected by the event handler!', 'E R R O R', 0)",
      "    break",
      "  case 1    // INIT",
      "    // called when a new user is first created",
      "    break",
      "  case 2    // LOGIN",
      "    break",
      "  case 3    // LOGOUT",
      "    break",
      "end",
  };
  std::string text;
  for (const char* line : kLines) text += std::string(line) + "\r\n";
  return text;
}

int GETEVENT() {
  return flags().userEventCode;
}

int RunUserEvent(int code) {
  flags().userEventCode = static_cast<int8_t>(code);
  if (ObjectServices* objects = services().objects)
    (void)objects->RunObjectAction(w16::HWND(), kUserEventObject, 0, 0);
  return 1;
}

int MakeUserEventObject(uint8_t* header) {
  if (!header) return 0;
  setField(header, kIdField, kIdFieldSize, kUserEventObject);
  setField(header, kTextField, kTextFieldSize, kUserEventText);
  char directory[kDirBufferSize];
  std::string path = std::string(GetDataDir(directory)) + "\\" + kDefUserScriptFile;
  FixPath(path);
  std::string source;
  switch (readSourceFile(path, source)) {
    case SourceRead::Read:
      break;
    case SourceRead::TooLong:
      ReportError(kErrorFile,
                  "defuser.qsc is too long for an object's script; the default user script is used.");
      source = DefaultUserScript();
      break;
    case SourceRead::Missing:
      source = DefaultUserScript();
      break;
  }
  ObjectServices* objects = services().objects;
  return objects ? objects->SetObjectComponents(header, source.c_str(), nullptr) : 0;
}

int MakeWsEventObject() {
  uint8_t header[kHeaderSize] = {};
  setField(header, kIdField, kIdFieldSize, kWsEventObject);
  setField(header, kTextField, kTextFieldSize, kWsEventText);
  setWord(header, kCategoryField, 1);
  setWord(header, kAccessLevelField, 1);
  setWord(header, kStyleField, 0x402);
  setWord(header, kOptionsField, 0x100D);
  setWord(header, kBackColourField, 0x8080);
  header[kBackColourField + 2] = 0x80;
  ObjectServices* objects = services().objects;
  return objects ? objects->SetObjectComponents(header, kWsEventScript, nullptr) : 0;
}

int FindEventSourceFile(const char* name, char* fullPath) {
  if (fullPath) fullPath[0] = '\0';
  // A bare file name only: no drive, directory or wildcard can take the search elsewhere.
  if (!name || !*name || std::strpbrk(name, "\\/:*?")) return 0;
  char directory[kDirBufferSize];
  for (char* (*builder)(char*) : {GetScriptDir, GetDataDir}) {
    std::string path = std::string(builder(directory)) + "\\" + name;
    FixPath(path);
    if (path.size() < kPathBufferSize && funcky::fileExists(path.c_str(), 0) == 1) {
      if (fullPath) std::memcpy(fullPath, path.c_str(), path.size() + 1);
      return 1;
    }
  }
  return 0;
}

std::span<const script::BuiltinRow> EventBuiltinTable() {
  return kRows;
}

int RegisterEventBuiltins(script::Engine& engine) {
  return script::RegisterBuiltinTable(engine, kRows);
}

}  // namespace shell
