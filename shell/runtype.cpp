// The run-by-file-type engine. One call classifies the first word of the command, finds
// the file through the data-file search, and hands it to the launcher, the script
// scheduler or the sound player; documents go through WIN.INI [Extensions]. Nothing goes
// through a shell: WinExec starts programs with an argument vector. The caller's current
// drive and directories are saved at entry and put back on every way out, so a program's
// own directory is current only while it is being started.
#include "shell/runtype.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "script/builtins/support.h"
#include "script/tasks/tasks.h"
#include "script/variables.h"
#include "shell/config.h"
#include "shell/msgbox.h"
#include "shell/uihelpers.h"
#include "win16/exec.h"
#include "win16/mmsystem.h"
#include "win16/profile.h"

namespace shell {

namespace {

constexpr const char* kExtensions = "Extensions";
constexpr int16_t kAssociationKeysSize = 2048;  // keys read with a 2,046-character limit
constexpr int16_t kAssociationValueSize = 129;  // a value of at most 128 characters
constexpr size_t kAssociationExtensionLength = 4;
constexpr int kAssociationPromptLength = 130;
constexpr w16::UINT kSoundFlags = w16::SND_ASYNC | w16::SND_NODEFAULT;

std::string upperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(dos::upperCp437(static_cast<unsigned char>(c)));
  return upper;
}

bool containsNoCase(std::string_view text, std::string_view part) {
  return upperText(text).find(upperText(part)) != std::string::npos;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return upperText(a) == upperText(b);
}

// A type's extension counts where it ends the name or another extension follows it
// ("letter.exe.bak"), not inside a longer one: "report.combined.txt" is a document.
bool hasTypeExtension(std::string_view name, std::string_view extension) {
  const std::string upper = upperText(name);
  for (size_t at = upper.find(extension); at != std::string::npos; at = upper.find(extension, at + 1)) {
    const size_t end = at + extension.size();
    if (end == upper.size() || upper[end] == '.') return true;
  }
  return false;
}

enum class FileType { Program, Source, Image, Sound, Document };

FileType classify(std::string_view name) {
  for (const char* program : {".EXE", ".COM", ".BAT", ".PIF"})
    if (hasTypeExtension(name, program)) return FileType::Program;
  if (hasTypeExtension(name, ".QSC")) return FileType::Source;
  if (hasTypeExtension(name, ".QSX")) return FileType::Image;
  if (hasTypeExtension(name, ".WAV")) return FileType::Sound;
  return FileType::Document;
}

// The current drive and every drive's current directory of the calling task, put back
// when the call ends.
class SavedDirectories {
 public:
  SavedDirectories()
      : context_(dos::currentContext()), drive_(context_.currentDrive), dirs_(context_.currentDirs) {}
  ~SavedDirectories() {
    context_.currentDrive = drive_;
    context_.currentDirs = dirs_;
  }
  SavedDirectories(const SavedDirectories&) = delete;
  SavedDirectories& operator=(const SavedDirectories&) = delete;

 private:
  dos::DosContext& context_;
  uint8_t drive_;
  std::array<std::string, 26> dirs_;
};

// Makes the directory's drive current and changes to it; false (nothing changed) when it
// is not an existing directory.
bool enterDirectory(std::string_view directory) {
  if (directory.empty()) return false;
  auto resolved = dos::resolvePath(directory);
  if (!resolved || !resolved->exists || !resolved->isDirectory) return false;
  return funcky::driveSet(resolved->drive) == 1 && funcky::dirSet(resolved->dosPath.c_str()) == 1;
}

// The text before the last backslash, drive included ("" when there is none); a root
// keeps its backslash.
std::string directoryPart(std::string_view path) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {};
  std::string directory(path.substr(0, slash));
  if (directory.empty() || directory.back() == ':') directory += '\\';
  return directory;
}

// The instance's first top-level window, or 0 when WinExec refused.
uint16_t windowOfStart(w16::UINT instance) {
  if (instance < 32) return 0;
  return GetWindowOfInstance(w16::HINSTANCE(static_cast<uint16_t>(instance))).value;
}

struct Call {
  script::Engine& engine;
  std::string_view command;    // the whole command line
  std::string_view rest;       // the command after its first word, from the blank that ends it
  std::string fileName;        // the first word, ".EXE" added when it has no "."
  bool workingDirectoryGiven;  // a working directory argument was passed (even one that does not exist)
};

// The full path of the file searched for; when it was found elsewhere than the name says
// and no working directory was given, its directory becomes current.
bool findFile(const Call& call, std::string& fullPath, bool enterItsDirectory) {
  char found[kPathBufferSize];
  if (!FindDataFile(call.fileName.c_str(), found)) return false;
  fullPath = found;
  if (enterItsDirectory && !equalNoCase(fullPath, call.fileName) && !call.workingDirectoryGiven)
    (void)enterDirectory(directoryPart(fullPath));
  return true;
}

uint16_t runProgram(const Call& call) {
  std::string command;
  if (!findFile(call, command, true)) return 0;
  if (!call.rest.empty()) command.append(" ").append(call.rest);  // the rest keeps its own blank
  if (command.size() > kRunCommandLimit) return 0;
  return windowOfStart(w16::WinExec(command.c_str(), w16::SW_SHOWNORMAL));
}

// The whole file, when it opens and is no longer than `limit`.
bool readWhole(const std::string& path, uint32_t limit, std::vector<char>& bytes) {
  const int handle = funcky::fileOpen(path.c_str(), funcky::kOpenRead);
  if (handle < 0) return false;
  const int32_t size = funcky::fileSize(handle);
  bool ok = size >= 0 && static_cast<uint32_t>(size) <= limit;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    uint32_t got = 0;
    while (ok && got < bytes.size()) {
      const int32_t n =
          funcky::fileRead(handle, bytes.data() + got, static_cast<uint32_t>(bytes.size() - got));
      ok = n > 0;
      if (ok) got += static_cast<uint32_t>(n);
    }
  }
  (void)funcky::fileClose(handle);
  return ok;
}

uint16_t runScript(const Call& call, FileType type) {
  std::string fullPath;
  if (!findFile(call, fullPath, true)) return 0;
  std::vector<char> bytes;
  if (type == FileType::Image) {
    if (!readWhole(fullPath, kRunImageLimit, bytes)) return 0;
    std::vector<std::byte> image(bytes.size());
    if (!bytes.empty()) std::memcpy(image.data(), bytes.data(), bytes.size());
    const uint32_t id = script::StartImageTask(call.engine, fullPath, std::move(image));
    if (id == 0) return 0;
    return static_cast<uint16_t>(id) != 0 ? static_cast<uint16_t>(id) : 1;
  }
  if (!readWhole(fullPath, kRunSourceLimit, bytes)) return 0;
  // The text ends at its first NUL; anything but printable ASCII, CR and LF before it
  // becomes a blank (tabs, DEL and every byte from 0x80).
  std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0'));
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte > 0x7E) && byte != '\r' && byte != '\n') c = ' ';
  }
  return script::StartSourceTask(call.engine, std::string(call.command), std::move(text)) != 0 ? 1 : 0;
}

uint16_t runSound(const Call& call) {
  std::string fullPath;
  if (!findFile(call, fullPath, false)) return 0;
  return static_cast<uint16_t>(w16::sndPlaySound(fullPath.c_str(), kSoundFlags));
}

// The extension of an association value: its second word (single blanks delimit, so two
// in a row give an empty word), from the last "." not before a backslash or colon, at most
// four characters with the dot. "notepad.exe ^.txt" gives ".txt".
std::string associationExtension(std::string_view value) {
  const size_t blank = value.find(' ');
  if (blank == std::string_view::npos) return {};
  std::string_view word = value.substr(blank + 1);
  word = word.substr(0, word.find(' '));
  for (size_t i = word.size(); i-- > 0;) {
    if (word[i] == '\\' || word[i] == ':') break;
    if (word[i] == '.') return std::string(word.substr(i, kAssociationExtensionLength));
  }
  return {};
}

// The extension of the file name as typed, without its dot ("" when it has none).
std::string typedExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("\\:");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
  return std::string(name.substr(dot + 1));
}

uint16_t runDocument(const Call& call) {
  std::vector<char> keys(static_cast<size_t>(kAssociationKeysSize) * 2, '\0');
  (void)w16::GetProfileString(kExtensions, nullptr, "", keys.data(), kAssociationKeysSize);
  for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
    char value[kAssociationValueSize];
    (void)w16::GetProfileString(kExtensions, key, "not found", value, sizeof value);
    const std::string extension = associationExtension(value);
    if (extension.empty() || !containsNoCase(call.fileName, extension)) continue;
    const std::string_view text = value;
    std::string command(text.substr(0, text.find(' ')));
    command.append(" ").append(call.command);
    if (command.size() > kRunCommandLimit) return 0;
    return windowOfStart(w16::WinExec(command.c_str(), w16::SW_SHOWNORMAL));
  }
  char* program = PromptDlg(w16::HWND(), "Enter file association:", "", kAssociationPromptLength);
  if (!program) return 0;
  std::string entered = program;
  funcky::farFree(program);
  funcky::strTrim(entered.data());
  entered.resize(std::strlen(entered.c_str()));
  const std::string extension = typedExtension(call.fileName);
  // An empty entry would leave a line that names no program: it is taken as a cancel.
  if (!entered.empty() && !extension.empty()) {
    const std::string line = entered + " ^." + extension;
    (void)w16::WriteProfileString(kExtensions, extension.c_str(), line.c_str());
  }
  return 0;
}

}  // namespace

uint16_t RunByFileType(script::Engine& engine, const char* commandLine, const char* workingDirectory) {
  if (!commandLine) return 0;
  const std::string_view command = commandLine;
  if (command.size() > kRunCommandLimit) return 0;
  const std::string_view directory = workingDirectory ? workingDirectory : "";
  const size_t blank = command.find(' ');  // no leading blanks are skipped
  Call call{engine, command, blank == std::string_view::npos ? std::string_view() : command.substr(blank),
            std::string(command.substr(0, blank)), !directory.empty()};
  if (call.fileName.find('.') == std::string::npos) call.fileName += ".EXE";
  if (call.fileName.size() > kRunCommandLimit) return 0;

  SavedDirectories saved;
  if (!enterDirectory(directory)) (void)enterDirectory(directoryPart(call.fileName));
  switch (const FileType type = classify(call.fileName)) {
    case FileType::Program:
      return runProgram(call);
    case FileType::Source:
    case FileType::Image:
      return runScript(call, type);
    case FileType::Sound:
      return runSound(call);
    case FileType::Document:
      return runDocument(call);
  }
  return 0;
}

namespace {

script::RoutineResult corvRun(script::BuiltinFrame& frame) {
  const uint16_t count = frame.argumentCount;
  if (count == 0) return script::builtins::IntegerResult(RunByFileType(frame.engine, "dosprmpt.pif", ""));
  if (count > 2) return script::builtins::IntegerResult(0);
  const script::ValueCell& first = *script::GetArgument(frame.engine, 1);
  if (script::BaseType(first) != script::kTypeString) return script::builtins::IntegerResult(0);
  // Copied out of object memory: the call may collect or switch tasks.
  const std::string command(script::builtins::CellText(first));
  std::string directory;
  if (count == 2) directory = script::builtins::CellText(*script::GetArgument(frame.engine, 2));
  return script::builtins::IntegerResult(RunByFileType(frame.engine, command.c_str(), directory.c_str()));
}

constexpr script::BuiltinRow kRows[] = {
    {"CORVRUN", "I*", corvRun},
};

}  // namespace

std::span<const script::BuiltinRow> RunBuiltinTable() {
  return kRows;
}

int RegisterRunBuiltins(script::Engine& engine) {
  return script::RegisterBuiltinTable(engine, kRows);
}

}  // namespace shell
