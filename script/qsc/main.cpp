// qsc: runs a QSC script without the shell, with the engine's core built-ins. `qsc FILE.qsc
// [ARGS...]` compiles the file and runs its MAIN as task 0's body with the arguments as
// strings (PCOUNT and PARAM read them); `qsc FILE.QSX` runs a compiled image, `qsc -c
// FILE.qsc -o FILE.QSX` builds one; `qsc -e EXPR` prints the value of one expression. Tasks
// the script starts run until all have ended.
// PRINT/PRINTLN write to standard output; an error prints "(line) error Ecode: text." to
// standard error and exits with status 1.
#include <cctype>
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
#include "script/builtins/tasks.h"
#include "script/compiler/compile.h"
#include "script/image/image.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "script/variables.h"
#include "script/vm/run.h"

namespace {

using namespace script;

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: qsc [--home DIR] [--host FILE] FILE.qsc [ARGS...]\n"
    "       qsc [--home DIR] [--host FILE] FILE.QSX\n"
    "       qsc [--home DIR] [--host FILE] -e EXPRESSION\n"
    "       qsc -c FILE.qsc -o FILE.QSX\n"
    "       qsc --help\n"
    "Runs a QSC script (its top-level statements, with ARGS as string arguments), a compiled\n"
    "image, or prints the value of one expression; tasks the script starts (TASKADD) run\n"
    "until every one has ended. -c compiles a script into a compiled image. --home (or $CORVANE_HOME) and "
    "--host (or $CORVANE_HOST)\n"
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

bool readBytes(const char* path, std::vector<std::byte>& bytes) {
  std::string data;
  if (!ReadHostFile(path, data)) return false;
  const auto* first = reinterpret_cast<const std::byte*>(data.data());
  bytes.assign(first, first + data.size());
  return true;
}

bool isImagePath(std::string_view path) {
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".QSX";
}

int runImage(Engine& engine, const char* path) {
  std::vector<std::byte> image;
  if (!readBytes(path, image)) {
    std::fprintf(stderr, "qsc: cannot read %s\n", path);
    return kExitUsage;
  }
  static std::string moduleName;
  moduleName = std::filesystem::path(path).filename().string();
  std::string problem;
  ClearScriptError(engine);
  if (LoadCompiledImage(engine, image, moduleName.c_str(), NewTaskId(), &problem) == 1) return 0;
  if (!problem.empty()) {
    std::fprintf(stderr, "qsc: %s: damaged compiled script: %s\n", path, problem.c_str());
    return kExitError;
  }
  return scriptError(engine, engine.errorLine);
}

// qsc -c SOURCE -o IMAGE
int buildImage(Engine& engine, const char* source, const char* target) {
  std::string text;
  if (!ReadHostFile(source, text)) {
    std::fprintf(stderr, "qsc: cannot read %s\n", source);
    return kExitUsage;
  }
  const std::string moduleName = std::filesystem::path(source).filename().string();
  std::string problem;
  ClearScriptError(engine);
  const std::vector<std::byte> image =
      BuildCompiledImage(engine, moduleName.c_str(), text.data(), NewTaskId(), &problem);
  if (image.empty()) {
    if (!problem.empty()) {
      std::fprintf(stderr, "qsc: %s: %s\n", source, problem.c_str());
      return kExitError;
    }
    return scriptError(engine, engine.errorLine);
  }
  std::FILE* out = std::fopen(target, "wb");
  const bool written = out && std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (!out || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "qsc: cannot write %s\n", target);
    return kExitError;
  }
  return 0;
}

int runFile(Engine& engine, const char* path, std::span<const char* const> arguments) {
  if (isImagePath(path)) return runImage(engine, path);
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

struct Run {
  char** argv;
  int argc;
  int at;
  bool expression;
  bool compile;
  int status;
};

bool taskFailed = false;

// A task that ends after an error reports it as a script's error is reported.
void reportTaskEnd(uint32_t scriptId, uint16_t endCode) {
  if (endCode != kTaskEndedAfterError) return;
  for (int i = 0; i < TaskCount(); ++i) {
    const TaskContext* task = TaskAt(i);
    if (task->id + kScriptIdBase != scriptId) continue;
    std::fflush(stdout);
    std::fprintf(stderr, "qsc: task %s: %s\n", task->name.c_str(),
                 FormatScriptError(task->errorLine, task->errorCode).c_str());
    taskFailed = true;
  }
}

// Task 0's body. The script runs as task 0's code, so its units are global and the tasks it
// starts can call them; an image runs under an owner of its own (nothing it defines
// outlives its run), as does a compilation with -c.
void runBody(Engine& engine, void* argument) {
  Run& run = *static_cast<Run*>(argument);
  if (run.compile) {
    run.status = buildImage(engine, run.argv[run.at + 1], run.argv[run.at + 3]);
  } else if (run.expression) {
    run.status = evaluate(engine, run.argv[run.at + 1]);
  } else {
    const std::span<const char* const> arguments(run.argv + run.at + 1,
                                                 static_cast<size_t>(run.argc - run.at - 1));
    run.status = runFile(engine, run.argv[run.at], arguments);
  }
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): out of memory ends the program, as it should.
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
  const bool compile = std::strcmp(argv[at], "-c") == 0;
  if (compile && (argc - at != 4 || std::strcmp(argv[at + 2], "-o") != 0)) return usage();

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
  Run run{argv, argc, at, expression, compile, kExitUsage};
  if (setUpDrives(machineArgs)) {
    SetTaskEndHook(reportTaskEnd);
    if (RunSystemTask(engine, runBody, &run) != 1) {
      std::fputs("qsc: out of memory\n", stderr);
      run.status = kExitError;
    }
    if (run.status == 0 && taskFailed) run.status = kExitError;
  }
  std::fflush(stdout);
  FreeScriptUnits(engine);
  FreeEngine(engine);
  return run.status;
}
