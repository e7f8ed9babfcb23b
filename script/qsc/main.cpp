// qsc: runs a QSC script without the shell, with the engine's core built-ins. `qsc FILE.qsc
// [ARGS...]` compiles the file and runs its MAIN with the arguments as strings (PCOUNT and
// PARAM read them); `qsc -e EXPR` prints the value of one expression.
// PRINT/PRINTLN write to standard output; an error prints "(line) error Ecode: text." to
// standard error and exits with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dosapi/dos.h"
#include "platform/host/host.h"
#include "platform/host/setup/machine.h"
#include "script/builtins/core.h"
#include "script/builtins/output.h"
#include "script/compiler/compile.h"
#include "script/units.h"
#include "script/variables.h"
#include "script/vm/run.h"

namespace {

using namespace script;

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr uint32_t kTaskId = 1;  // the first script task's id

constexpr const char* kUsage =
    "usage: qsc [--home DIR] [--host FILE] FILE.qsc [ARGS...]\n"
    "       qsc [--home DIR] [--host FILE] -e EXPRESSION\n"
    "       qsc --help\n"
    "Runs a QSC script (its top-level statements, with ARGS as string arguments) or prints\n"
    "the value of one expression. --home (or $CORVANE_HOME) and --host (or $CORVANE_HOST)\n"
    "name the machine whose drives the script sees, opened as corva opens it; without them\n"
    "the start directory is the only drive.\n";

void writeStdout(void*, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

int scriptError(const Engine& engine, uint16_t line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", FormatScriptError(line, engine.errorCode).c_str());
  return kExitError;
}

// The machine named by the options or the environment is opened as corva opens it (created
// on first use, its drive map applied); none named leaves the drive map empty. The start
// directory becomes the current drive and directory: through the drive that holds it, else
// through a free letter mapped to it. False (with a message) when the machine cannot open.
bool setUpDrives(const std::vector<const char*>& machineArgs) {
  base::ErrorOr<host::StartOptions> options =
      host::startOptions(static_cast<int>(machineArgs.size()), machineArgs.data(), "");
  if (!options) {
    std::fprintf(stderr, "qsc: %s\n", options.error().message.c_str());
    return false;
  }
  const bool named = machineArgs.size() > 1 || options->hostFileNamed || [] {
    const char* home = std::getenv("CORVANE_HOME");
    return home != nullptr && *home != '\0';
  }();
  if (named) {
    if (auto machine = host::openMachine(*options); !machine) {
      std::fprintf(stderr, "qsc: %s\n", machine.error().message.c_str());
      return false;
    }
  }
  std::error_code error;
  const std::string start = std::filesystem::current_path(error).string();
  if (error) return true;
  dos::DosContext& context = dos::currentContext();
  if (auto dosPath = dos::dosPathFromHost(start); dosPath && dosPath->size() >= 3) {
    const int drive = (*dosPath)[0] - 'A';
    context.currentDrive = static_cast<uint8_t>(drive);
    context.currentDirs[static_cast<size_t>(drive)] = dosPath->substr(3);
    return true;
  }
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    if (dos::isDriveMapped(letter)) continue;
    dos::mapDrive(letter, start);
    context.currentDrive = static_cast<uint8_t>(letter - 'A');
    context.currentDirs[static_cast<size_t>(letter - 'A')].clear();
    return true;
  }
  return true;
}

int evaluate(Engine& engine, const char* expression) {
  if (!EvalExpressionText(engine, expression)) return scriptError(engine, 1);
  const std::string text = PrintText(engine.result) + "\r\n";
  writeStdout(nullptr, text);
  return 0;
}

int runFile(Engine& engine, const char* path, std::span<const char* const> arguments) {
  switch (RunScriptFile(engine, path, arguments)) {
    case RunStatus::Done:
      return 0;
    case RunStatus::Failed:
    case RunStatus::CompileFailed:
      return scriptError(engine, engine.errorLine);
    case RunStatus::TooManyArguments:
      std::fputs("qsc: too many arguments\n", stderr);
      return kExitUsage;
    case RunStatus::Unreadable:
      break;
  }
  std::fprintf(stderr, "qsc: cannot read %s\n", path);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // qsc's own options come before the script (or -e); everything after belongs to it.
  std::vector<const char*> machineArgs{argv[0]};
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view arg = argv[at];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--home" || arg == "--host") {
      if (at + 1 >= argc) return usage();
      machineArgs.push_back(argv[at++]);
      machineArgs.push_back(argv[at]);
    } else if (arg.starts_with("--home=") || arg.starts_with("--host=")) {
      machineArgs.push_back(argv[at]);
    } else {
      break;
    }
  }
  if (at >= argc) return usage();
  const bool expression = std::strcmp(argv[at], "-e") == 0;
  if (expression && argc - at != 2) return usage();

  Engine engine;
  if (!InitEngine(engine)) {
    std::fputs("qsc: out of memory\n", stderr);
    return kExitError;
  }
  engine.output = writeStdout;
  if (!RegisterCoreBuiltins(engine)) {
    std::fputs("qsc: out of memory\n", stderr);
    FreeEngine(engine);
    return kExitError;
  }
  engine.runningTaskId = kTaskId;
  int status = kExitUsage;
  if (setUpDrives(machineArgs)) {
    const std::span<const char* const> arguments(argv + at + 1, static_cast<size_t>(argc - at - 1));
    status = expression ? evaluate(engine, argv[at + 1]) : runFile(engine, argv[at], arguments);
  }
  std::fflush(stdout);
  ReleaseOwnerSymbols(engine, kTaskId);
  ReleaseOwnerVariables(engine, kTaskId);
  FreeScriptUnits(engine);
  FreeEngine(engine);
  return status;
}
