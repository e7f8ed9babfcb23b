// qsc: runs a QSC script without the shell. `qsc FILE.qsc [ARGS...]` compiles the file and
// runs its MAIN (the arguments as strings); `qsc -e EXPR` prints the value of one expression.
// PRINT/PRINTLN write to standard output; an error prints "(line) error Ecode: text." to
// standard error and exits with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "dosapi/dos.h"
#include "platform/host/host.h"
#include "platform/host/setup/machine.h"
#include "script/array.h"
#include "script/compile.h"
#include "script/exec.h"
#include "script/qsc/output.h"
#include "script/vm.h"

namespace {

using namespace script;

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr uint32_t kTaskId = 1;  // the first script task's id

void writeStdout(void*, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int usage() {
  std::fputs("usage: qsc FILE.qsc [ARGS...]\n       qsc -e EXPRESSION\n", stderr);
  return kExitUsage;
}

int scriptError(const Engine& engine, uint16_t line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", FormatScriptError(line, engine.errorCode).c_str());
  return kExitError;
}

// Drive letters come from the machine's drive map when $CORVANE_HOME names a machine folder
// with a host file; the start directory becomes the current drive and directory: through
// the drive that holds it, else through a free letter mapped to it.
void setUpDrives() {
  if (const char* home = std::getenv("CORVANE_HOME"); home != nullptr && *home != '\0') {
    const std::string file = std::string(home) + "/" + host::kHostFileName;
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored)) {
      auto config = host::loadHostConfig(file, home);
      if (!config.ok()) {
        std::fprintf(stderr, "qsc: %s\n", config.error().message.c_str());
      } else if (auto applied = host::applyHostConfig(*config); !applied.ok()) {
        std::fprintf(stderr, "qsc: %s\n", applied.error().message.c_str());
      }
    }
  }
  std::error_code error;
  const std::string start = std::filesystem::current_path(error).string();
  if (error) return;
  dos::DosContext& context = dos::currentContext();
  if (auto dosPath = dos::dosPathFromHost(start); dosPath && dosPath->size() >= 3) {
    const int drive = (*dosPath)[0] - 'A';
    context.currentDrive = static_cast<uint8_t>(drive);
    context.currentDirs[static_cast<size_t>(drive)] = dosPath->substr(3);
    return;
  }
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (dos::isDriveMapped(letter)) continue;
    dos::mapDrive(letter, start);
    context.currentDrive = static_cast<uint8_t>(letter - 'A');
    context.currentDirs[static_cast<size_t>(letter - 'A')].clear();
    return;
  }
}

int evaluate(Engine& engine, const char* expression) {
  if (!EvalExpressionText(engine, expression)) return scriptError(engine, 1);
  const std::string text = PrintText(engine.result) + "\r\n";
  writeStdout(nullptr, text);
  return 0;
}

int runFile(Engine& engine, const char* path, int argc, char** argv) {
  // A directory opens as a stream on Linux, but reading it fails: it is refused first.
  std::error_code kind;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, kind)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    std::fprintf(stderr, "qsc: cannot read %s\n", path);
    return kExitUsage;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "qsc: cannot read %s\n", path);
    return kExitUsage;
  }
  // The task's name is the file's name; units keep a pointer to it for the program's life.
  static std::string moduleName;
  moduleName = std::filesystem::path(path).filename().string();

  ClearScriptError(engine);
  if (CompileScript(engine, moduleName.c_str(), text.data(), "MAIN", kCompileLineMarkers, true, kTaskId) < 0)
    return scriptError(engine, engine.errorLine);
  const uint16_t slot = FindOwnUnit(engine, "MAIN", kTaskId);
  if (slot == 0) return 0;
  if (argc > kValueStackCells / 2) {
    std::fputs("qsc: too many arguments\n", stderr);
    return kExitUsage;
  }
  // Arguments are pushed last first, so that argument 1 is on top.
  for (int i = argc - 1; i >= 0; --i) (void)PushValue(engine, ConstStringValue(argv[i]));
  const int ok = CallScriptFunction(engine, slot, static_cast<uint16_t>(argc));
  engine.depth = 0;
  if (!ok) return scriptError(engine, engine.errorLine);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const bool expression = std::strcmp(argv[1], "-e") == 0;
  if (expression && argc != 3) return usage();

  Engine engine;
  if (!InitEngine(engine) || !InitCompilerBuffers(engine) ||
      !RegisterOutputBuiltins(engine, writeStdout, nullptr) || !RegisterArrayBuiltins(engine)) {
    std::fputs("qsc: out of memory\n", stderr);
    return kExitError;
  }
  engine.runningTaskId = kTaskId;
  setUpDrives();

  const int status = expression ? evaluate(engine, argv[2]) : runFile(engine, argv[1], argc - 2, argv + 2);
  std::fflush(stdout);
  ReleaseOwnerSymbols(engine, kTaskId);
  ReleaseOwnerVariables(engine, kTaskId);
  FreeSymbolsAndBuffers(engine);
  FreeEngine(engine);
  return status;
}
