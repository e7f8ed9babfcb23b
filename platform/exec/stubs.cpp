// The stand-ins for the programs the default menus and scripts name. Each is a small "#!"
// script in the Windows directory, so the run-by-file-type engine finds and starts them like
// any program: the editors open the host's text editor, the calculator the host's calculator,
// the rest show a notice. "DOSPRMPT.PIF" names the command interpreter (the DOS prompt).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "dosapi/dos.h"
#include "platform/host/host.h"
#include "win16/exec.h"
#include "win16/kernel.h"

namespace exec {
namespace {

enum class Stub { Editor, Calculator, Notice };

struct StubProgram {
  const char* name;
  Stub kind;
  const char* what;  // named in the notice
};

constexpr StubProgram kStubs[] = {
    {"NOTEPAD.EXE", Stub::Editor, "Notepad"},       {"WRITE.EXE", Stub::Editor, "Write"},
    {"CALC.EXE", Stub::Calculator, "Calculator"},   {"CLOCK.EXE", Stub::Notice, "Clock"},
    {"CARDFILE.EXE", Stub::Notice, "Cardfile"},     {"CALENDAR.EXE", Stub::Notice, "Calendar"},
    {"CONTROL.EXE", Stub::Notice, "Control Panel"}, {"SETUP.EXE", Stub::Notice, "Windows Setup"},
    {"PBRUSH.EXE", Stub::Notice, "Paintbrush"},     {"TERMINAL.EXE", Stub::Notice, "Terminal"},
    {"PIFEDIT.EXE", Stub::Notice, "PIF Editor"},
};

// The notice: the first of the host's message tools, else a line on standard error.
constexpr const char* kNotice =
    "notice() {\n"
    "  for tool in zenity xmessage notify-send; do\n"
    "    if command -v \"$tool\" >/dev/null 2>&1; then\n"
    "      case $tool in\n"
    "        zenity) exec zenity --info --text=\"$1\" ;;\n"
    "        xmessage) exec xmessage -center \"$1\" ;;\n"
    "        notify-send) exec notify-send \"$1\" ;;\n"
    "      esac\n"
    "    fi\n"
    "  done\n"
    "  printf '%s\\n' \"$1\" >&2\n"
    "}\n";

std::string scriptFor(const StubProgram& stub) {
  std::string s = "#!/bin/sh\n# Stand-in for " + std::string(stub.what) + " on this machine.\n";
  s += kNotice;
  switch (stub.kind) {
    case Stub::Editor:
      s += "for editor in gnome-text-editor gedit mousepad kate xed pluma leafpad; do\n"
           "  if command -v \"$editor\" >/dev/null 2>&1; then exec \"$editor\" \"$@\"; fi\n"
           "done\n"
           "if command -v x-terminal-emulator >/dev/null 2>&1; then\n"
           "  exec x-terminal-emulator -e \"${EDITOR:-vi}\" \"$@\"\n"
           "fi\n";
      break;
    case Stub::Calculator:
      s += "for calc in gnome-calculator galculator kcalc mate-calc xcalc; do\n"
           "  if command -v \"$calc\" >/dev/null 2>&1; then exec \"$calc\"; fi\n"
           "done\n";
      break;
    case Stub::Notice:
      break;
  }
  s += "notice '" + std::string(stub.what) + " is not available on this machine.'\n";
  return s;
}

// Writes a file that does not exist yet, whole or not at all (through a temporary name that
// DOS cannot see, then a rename).
bool writeNew(const std::string& hostPath, const std::string& bytes, mode_t mode, std::string* why) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) == 0) return false;  // kept: the machine may have its own
  std::string temporary = hostPath + ".new";
  std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  f.close();
  if (!f || ::chmod(temporary.c_str(), mode) != 0 || ::rename(temporary.c_str(), hostPath.c_str()) != 0) {
    if (why) *why = "Cannot write " + hostPath + ": " + std::strerror(errno) + ".";
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> stubProgramNames() {
  std::vector<std::string> names;
  for (const StubProgram& s : kStubs) names.emplace_back(s.name);
  names.emplace_back("DOSPRMPT.PIF");
  return names;
}

int installStubPrograms(bool* ok, std::string* why) {
  if (ok) *ok = true;
  char dir[160];
  w16::GetWindowsDirectory(dir, sizeof dir);
  auto resolved = dos::resolvePath(dir);
  if (!resolved || !resolved->exists || !resolved->isDirectory) {
    if (ok) *ok = false;
    if (why) *why = std::string("The Windows directory ") + dir + " does not exist.";
    return 0;
  }
  int written = 0;
  std::string failure;
  auto put = [&](const std::string& name, const std::string& bytes, mode_t mode) {
    std::string f;
    if (writeNew(resolved->hostPath + "/" + name, bytes, mode, &f)) ++written;
    if (!f.empty() && failure.empty()) failure = f;
  };
  for (const StubProgram& s : kStubs) put(s.name, scriptFor(s), 0755);
  PifInfo prompt;
  prompt.title = "MS-DOS Prompt";
  prompt.program = host::activeConfig().comspec;
  prompt.closeOnExit = true;
  std::vector<uint8_t> pif = writePif(prompt);
  put("DOSPRMPT.PIF", std::string(pif.begin(), pif.end()), 0644);
  if (!failure.empty()) {
    if (ok) *ok = false;
    if (why) *why = failure;
  }
  return written;
}

}  // namespace exec
