// WinExec over Linux processes: finding the program through the drive map, sorting it by
// content, building the child's argument vector (DOS paths on mapped drives become host
// paths, everything else passes literally, no shell ever sees it), starting it in the
// host directory of the DOS current directory, and the pseudo task and window that stand
// for it until it exits.
//
// Child exit: a watcher thread polls the children's pidfds and, when one becomes readable,
// posts kChildExited to that child's pseudo window (PostMessage is the one call it makes).
// The window procedure reaps on the program's thread; no signal handler is involved.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "base/handles.h"
#include "dosapi/dos.h"
#include "platform/host/host.h"
#include "vmm/vmm.h"
#include "win16/exec.h"
#include "win16/kernel.h"
#include "win16/user.h"

extern char** environ;

using namespace w16;

namespace exec {
namespace {

constexpr const char* kChildClass = "PseudoChild";
constexpr UINT kChildExited = WM_USER + 1;  // posted by the watcher to the child's window

enum : UINT {  // WinExec's errors
  kNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kNoMemory = 8,
  kBadFormat = 11,
};

struct Child {
  pid_t pid = -1;  // -1: a fake child (tests)
  int pidfd = -1;
  HTASK task;
  HWND window;
  uint16_t vm = 0;
  bool posted = false;  // the watcher has seen it exit (guarded by the lock)
};

struct Launcher {
  std::mutex lock;  // children and the watcher's view of them
  std::vector<Child> children;
  int control = -1;  // eventfd: wakes the watcher to re-read the list or to stop
  std::thread watcher;
  std::atomic<bool> stopping{false};
  LaunchObserver observer;
  bool fake = false;
  ChildGuard guard = nullptr;
  void* guardContext = nullptr;
  uint16_t nextVm = 2;  // 1 is the system machine
  bool reaping = false;
};

Launcher& L() {
  static Launcher l;
  return l;
}

void wakeWatcher() {
  if (L().control >= 0) {
    uint64_t one = 1;
    (void)!::write(L().control, &one, sizeof one);
  }
}

void watch() {
  Launcher& l = L();
  std::vector<pollfd> fds;
  while (!l.stopping.load()) {
    fds.clear();
    fds.push_back({l.control, POLLIN, 0});
    {
      std::lock_guard<std::mutex> g(l.lock);
      for (const Child& c : l.children)
        if (c.pidfd >= 0 && !c.posted) fds.push_back({c.pidfd, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t n;
      (void)!::read(l.control, &n, sizeof n);
    }
    std::lock_guard<std::mutex> g(l.lock);
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      for (Child& c : l.children)
        if (c.pidfd == fds[i].fd && !c.posted) {
          c.posted = true;
          if (c.window) PostMessage(c.window, kChildExited, 0, 0);
        }
    }
  }
}

void startWatcher() {
  Launcher& l = L();
  if (l.watcher.joinable()) return;
  l.control = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  l.stopping = false;
  l.watcher = std::thread(watch);
}

void stopWatcher() {
  Launcher& l = L();
  if (!l.watcher.joinable()) return;
  l.stopping = true;
  wakeWatcher();
  l.watcher.join();
  ::close(l.control);
  l.control = -1;
}

// Stops the watcher when the program ends, so no thread outlives the window manager.
struct WatcherStop {
  ~WatcherStop() { stopWatcher(); }
};

int pidfdOpen(pid_t pid) {
  return int(::syscall(SYS_pidfd_open, pid, 0));
}

void signalChild(const Child& c, int sig) {
  if (c.pidfd >= 0) ::syscall(SYS_pidfd_send_signal, c.pidfd, sig, nullptr, 0);
}

// The child's end, on the program's thread: window, task and machine go in that order.
void finish(Child c, int exitCode) {
  if (c.pidfd >= 0) ::close(c.pidfd);
  if (IsWindow(c.window)) DestroyWindow(c.window);
  kernel::endPseudoTask(c.task, exitCode);
  vmm::VmEnded(c.vm);
}

std::optional<Child> takeChild(HTASK task) {
  std::lock_guard<std::mutex> g(L().lock);
  auto& cs = L().children;
  auto it = std::find_if(cs.begin(), cs.end(), [&](const Child& c) { return c.task == task; });
  if (it == cs.end()) return std::nullopt;
  Child c = *it;
  cs.erase(it);
  return c;
}

LRESULT childProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kChildExited:
      pollChildren();
      return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION: {
      // The program is asked to end; its window goes when it has exited.
      std::lock_guard<std::mutex> g(L().lock);
      for (const Child& c : L().children)
        if (c.window == hwnd) signalChild(c, SIGTERM);
      return msg == WM_QUERYENDSESSION ? TRUE : 0;
    }
    case WM_DESTROY: {
      // Destroyed by someone else while the program runs: the program is ended too, so no
      // task outlives the window that stands for it.
      std::lock_guard<std::mutex> g(L().lock);
      for (Child& c : L().children)
        if (c.window == hwnd) {
          signalChild(c, SIGTERM);
          c.window = HWND();
        }
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void registerChildClass() {
  WNDCLASS existing;
  if (GetClassInfo(HINSTANCE(), kChildClass, &existing)) return;
  WNDCLASS wc;
  wc.lpfnWndProc = childProc;
  wc.lpszClassName = kChildClass;
  RegisterClass(&wc);
}

// ---- Finding the program --------------------------------------------------------------

struct Found {
  std::string dosPath;
  std::string hostPath;
};

bool hasExtension(std::string_view name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string baseName(std::string_view dosPath) {
  size_t slash = dosPath.find_last_of("\\/:");
  return std::string(slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1));
}

std::string upper(std::string s) {
  for (char& ch : s) ch = char(dos::upperCp437(static_cast<unsigned char>(ch)));
  return s;
}

std::string windowsDirectory() {
  char buf[160];
  GetWindowsDirectory(buf, sizeof buf);
  return buf;
}

std::string systemDirectory() {
  char buf[160];
  GetSystemDirectory(buf, sizeof buf);
  return buf;
}

// A name with a drive or a directory is taken as it stands; a bare name is searched in the
// current directory, the Windows directory, the system directory and the DOS PATH.
std::variant<Found, UINT> findProgram(std::string name) {
  if (!hasExtension(name)) name += ".EXE";
  auto at = [](const std::string& path) -> std::variant<Found, UINT> {
    auto r = dos::resolvePath(path);
    if (!r) return r.error() == dos::DosError::FileNotFound ? kNotFound : kPathNotFound;
    if (!r->exists || r->isDirectory || !r->device.empty()) return kNotFound;
    return Found{r->dosPath, r->hostPath};
  };
  if (name.find_first_of("\\/:") != std::string::npos) return at(name);
  std::vector<std::string> dirs{"", windowsDirectory(), systemDirectory()};
  if (const char* path = w16x::DosGetEnv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      size_t semi = rest.find(';');
      std::string dir(rest.substr(0, semi));
      if (!dir.empty()) dirs.push_back(dir);
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    }
  }
  for (const std::string& dir : dirs) {
    std::string candidate = dir.empty() ? name : dir + (dir.back() == '\\' ? "" : "\\") + name;
    auto r = at(candidate);
    if (std::holds_alternative<Found>(r)) return r;
  }
  return kNotFound;
}

// ---- Arguments ------------------------------------------------------------------------

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// A DOS path on a mapped drive becomes its host path: one with a drive letter whenever it
// resolves, one without only when it names something that exists (so "-x" or "$()" stay as
// they are unless such a file is there). Anything else passes literally.
std::string translateArgument(const std::string& arg) {
  bool drive = arg.size() >= 2 && arg[1] == ':' && std::isalpha(static_cast<unsigned char>(arg[0]));
  if (drive && !dos::isDriveMapped(arg[0])) return arg;
  auto r = dos::resolvePath(arg);
  if (!r || !r->device.empty()) return arg;
  if (!drive && !r->exists) return arg;
  return r->hostPath;
}

std::string hostDirectoryOf(const std::string& dosDir) {
  auto r = dos::resolvePath(dosDir);
  return r && r->exists && r->isDirectory ? r->hostPath : std::string();
}

std::string currentHostDirectory() {
  auto r = dos::resolvePath(".");
  if (r && r->exists) return r->hostPath;
  char drive[3] = {char('A' + dos::currentDrive()), ':', 0};
  auto root = dos::resolvePath(std::string(drive) + "\\");
  return root ? root->hostPath : std::string("/");
}

// ---- Runners ----------------------------------------------------------------------------

std::string hostExec(const std::string& key) {
  for (const auto& [k, v] : host::activeConfig().exec)
    if (strcasecmp(k.c_str(), key.c_str()) == 0) return v;
  return {};
}

bool onLinuxPath(const std::string& program, std::string* full) {
  if (program.find('/') != std::string::npos) {
    if (::access(program.c_str(), X_OK) != 0) return false;
    *full = program;
    return true;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest(path ? path : "/usr/bin:/bin");
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      *full = candidate;
      return true;
    }
  }
  return false;
}

// The runner of the host file for a kind ("windows", "dos"; batch files use "batch", else
// "dos"): its words are the start of the argument vector.
std::vector<std::string> runnerFor(ProgramKind kind) {
  std::string value;
  if (kind == ProgramKind::Windows) value = hostExec("windows");
  if (kind == ProgramKind::Batch) value = hostExec("batch");
  if (kind == ProgramKind::Dos || (kind == ProgramKind::Batch && value.empty())) value = hostExec("dos");
  return splitWords(value);
}

std::string userShell() {
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : "/bin/sh";
}

// The DOS prompt: a terminal emulator (the host file's "terminal", else the first of the
// usual ones on the Linux PATH) running the user's shell.
std::vector<std::string> terminalCommand() {
  std::vector<std::string> words = splitWords(hostExec("terminal"));
  if (words.empty()) {
    std::string full;
    for (const char* t : {"x-terminal-emulator", "xterm", "konsole", "xfce4-terminal", "lxterminal"})
      if (onLinuxPath(t, &full)) {
        words.push_back(full);
        break;
      }
    if (words.empty()) return {};
  }
  words.push_back("-e");
  words.push_back(userShell());
  return words;
}

bool isCommandInterpreter(const std::string& name) {
  std::string comspec = baseName(host::activeConfig().comspec);
  std::string n = upper(baseName(name));
  if (!hasExtension(n)) n += ".COM";
  return n == upper(comspec) || n == "COMMAND.COM";
}

// ---- Starting -----------------------------------------------------------------------------

struct Plan {
  LaunchRecord record;
  bool dosTask = false;
};

std::vector<char*> cArgs(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (std::string& a : argv) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn with an argument vector (no shell, no PATH search), or fork when the guard
// must run in the child before execve. Returns the pid, or -1 with errno set.
pid_t spawnChild(std::vector<std::string> argv, const std::string& cwd) {
  std::vector<char*> args = cArgs(argv);
  Launcher& l = L();
  if (l.guard) {
    ChildGuard guard = l.guard;
    void* context = l.guardContext;
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    if (guard(context) != 0) ::_exit(126);
    ::execve(args[0], args.data(), environ);
    ::_exit(127);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

// WinExec answers an instance, the pseudo task's handle, and callers read values below 32 as
// errors: the handle values below 32 that the allocator would hand out next are kept here
// for good, so a task never gets one.
void reserveLowHandles() {
  static int reserved;
  for (;;) {
    uint16_t probe = base::handleAllocate(base::HandleKind::Task, &reserved);
    if (probe == 0) return;
    if (probe >= 32) {
      base::handleFree(probe);
      return;
    }
  }
}

uint16_t allocateVm() {
  Launcher& l = L();
  for (;;) {
    uint16_t vm = l.nextVm++;
    if (l.nextVm == 0) l.nextVm = 2;
    if (vm < 2) continue;
    std::lock_guard<std::mutex> g(l.lock);
    if (std::none_of(l.children.begin(), l.children.end(), [&](const Child& c) { return c.vm == vm; }))
      return vm;
  }
}

UINT start(Plan& plan, UINT cmdShow) {
  LaunchRecord& rec = plan.record;
  std::string module = upper(baseName(rec.program));
  if (size_t dot = module.rfind('.'); dot != std::string::npos) module.resize(dot);
  if (rec.kind == ProgramKind::Prompt) module = "COMMAND";
  Child child;
  if (!L().fake) {
    child.pid = spawnChild(rec.argv, rec.workingDirectory);
    if (child.pid < 0) return errno == ENOMEM ? kNoMemory : errno == EACCES ? kAccessDenied : kNotFound;
    child.pidfd = pidfdOpen(child.pid);
  }
  reserveLowHandles();
  child.task = kernel::createPseudoTask({module, plan.dosTask});
  if (!child.task || child.task.value < 32) {
    // No task for it (or a number a caller would read as an error): the child is not kept.
    if (child.task) kernel::endPseudoTask(child.task, 0);
    if (child.pidfd >= 0) {
      signalChild(child, SIGKILL);
      ::waitid(P_PIDFD, id_t(child.pidfd), nullptr, WEXITED);
      ::close(child.pidfd);
    }
    return kNoMemory;
  }
  registerChildClass();
  std::string title = rec.title.empty() ? module : rec.title;
  child.window = CreateWindow(kChildClass, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 320, 200,
                              HWND(), HMENU(), HINSTANCE(child.task.value), nullptr);
  w16x::SetWindowTask(child.window, child.task);
  (void)cmdShow;  // the program shows its own windows on the host screen
  child.vm = allocateVm();
  rec.task = child.task;
  rec.window = child.window;
  {
    std::lock_guard<std::mutex> g(L().lock);
    L().children.push_back(child);
  }
  if (child.pidfd >= 0) {
    startWatcher();
    static WatcherStop stopAtExit;
    wakeWatcher();
  }
  vmm::VmCreated(child.vm);
  return child.task.value;
}

// The first bytes of a file (up to `limit`), its size and whether its execute bit is set.
struct FileFacts {
  std::vector<uint8_t> head;
  uint64_t size = 0;
  bool executable = false;
};

std::optional<FileFacts> examine(const std::string& hostPath, size_t limit) {
  struct stat st {};
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  FileFacts f;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  f.size = uint64_t(st.st_size);
  f.head.resize(std::min<uint64_t>(limit, f.size));
  ssize_t got = f.head.empty() ? 0 : ::read(fd, f.head.data(), f.head.size());
  ::close(fd);
  f.head.resize(got > 0 ? size_t(got) : 0);
  f.executable = ::access(hostPath.c_str(), X_OK) == 0;
  return f;
}

constexpr size_t kHeadBytes = 512;  // enough for the DOS header and a new-header offset near it
constexpr size_t kPifBytes = 4096;  // the basic section and the extensions after it

// The program a PIF names, sorted by its own content; a PIF naming a PIF is refused.
UINT planPifProgram(const PifInfo& pif, std::vector<std::string>& tail, Plan& out, std::string* hostProgram) {
  LaunchRecord& rec = out.record;
  out.dosTask = true;
  if (isCommandInterpreter(pif.program) && tail.empty()) {
    rec.kind = ProgramKind::Prompt;
    return 0;
  }
  auto inner = findProgram(pif.program);
  if (auto* err = std::get_if<UINT>(&inner)) return *err;
  const Found& g = std::get<Found>(inner);
  std::optional<FileFacts> facts = examine(g.hostPath, kHeadBytes);
  if (!facts) return kAccessDenied;
  rec.kind = sniffProgram(facts->head, facts->size, facts->executable, g.dosPath);
  if (rec.kind == ProgramKind::Pif) return kBadFormat;
  *hostProgram = g.hostPath;
  return 0;
}

// Builds what a command line runs; an error below 32 when it cannot run.
UINT plan(const char* commandLine, Plan& out) {
  LaunchRecord& rec = out.record;
  std::vector<std::string> words = splitWords(commandLine);
  if (words.empty()) return kNotFound;
  const std::string& first = words[0];
  std::vector<std::string> tail(words.begin() + 1, words.end());
  std::string workingDos;  // a PIF's start directory
  std::string hostProgram;

  if (isCommandInterpreter(first) && tail.empty()) {
    rec.program = upper(first);
    rec.kind = ProgramKind::Prompt;
  } else {
    auto found = findProgram(first);
    if (auto* err = std::get_if<UINT>(&found)) return *err;
    const Found& f = std::get<Found>(found);
    rec.program = f.dosPath;
    hostProgram = f.hostPath;
    std::optional<FileFacts> facts = examine(f.hostPath, kPifBytes);
    if (!facts) return kAccessDenied;
    std::span<const uint8_t> head(facts->head.data(), std::min(facts->head.size(), kHeadBytes));
    rec.kind = sniffProgram(head, facts->size, facts->executable, f.dosPath);
    if (rec.kind == ProgramKind::Pif) {
      auto pif = readPif(facts->head);
      if (!pif) return kBadFormat;
      rec.title = pif->title;
      rec.closeOnExit = pif->closeOnExit;
      workingDos = pif->directory;
      if (tail.empty()) tail = splitWords(pif->parameters);
      if (!workingDos.empty() && hostDirectoryOf(workingDos).empty()) return kPathNotFound;
      if (UINT e = planPifProgram(*pif, tail, out, &hostProgram)) return e;
    }
  }

  switch (rec.kind) {
    case ProgramKind::NotProgram:
    case ProgramKind::Pif:
      return kBadFormat;
    case ProgramKind::Prompt:
      rec.argv = terminalCommand();
      if (rec.argv.empty()) return kBadFormat;  // no terminal emulator on this machine
      out.dosTask = true;
      if (rec.title.empty()) rec.title = "MS-DOS Prompt";
      tail.clear();
      break;
    case ProgramKind::Windows:
    case ProgramKind::Dos:
    case ProgramKind::Batch: {
      rec.argv = runnerFor(rec.kind);
      std::string full;
      if (rec.argv.empty() || !onLinuxPath(rec.argv[0], &full)) return kBadFormat;
      rec.argv[0] = full;
      out.dosTask = out.dosTask || rec.kind != ProgramKind::Windows;
      rec.argv.push_back(hostProgram);
      break;
    }
    case ProgramKind::Native:
      rec.argv.push_back(hostProgram);
      break;
  }
  for (const std::string& a : tail) rec.argv.push_back(translateArgument(a));
  rec.workingDirectory = workingDos.empty() ? currentHostDirectory() : hostDirectoryOf(workingDos);
  return 0;
}

}  // namespace

void setLaunchObserver(LaunchObserver observer) {
  L().observer = std::move(observer);
}

void setFakeChildren(bool fake) {
  L().fake = fake;
}

void setChildGuard(ChildGuard guard, void* context) {
  L().guard = guard;
  L().guardContext = context;
}

void pollChildren() {
  Launcher& l = L();
  if (l.reaping) return;  // a window or task notice called back into the launcher
  l.reaping = true;
  std::vector<std::pair<Child, int>> ended;
  {
    std::lock_guard<std::mutex> g(l.lock);
    for (auto it = l.children.begin(); it != l.children.end();) {
      siginfo_t info{};
      if (it->pidfd >= 0 && ::waitid(P_PIDFD, id_t(it->pidfd), &info, WEXITED | WNOHANG) == 0 &&
          info.si_pid != 0) {
        int code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        ended.emplace_back(*it, code);
        it = l.children.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& [child, code] : ended) finish(child, code);
  l.reaping = false;
}

size_t runningChildren() {
  std::lock_guard<std::mutex> g(L().lock);
  return L().children.size();
}

void endChild(HTASK task, int exitCode) {
  std::optional<Child> c = takeChild(task);
  if (!c) return;
  if (c->pidfd >= 0) {
    signalChild(*c, SIGKILL);
    ::waitid(P_PIDFD, id_t(c->pidfd), nullptr, WEXITED);
  }
  finish(*c, exitCode);
}

void resetForTests() {
  std::vector<HTASK> tasks;
  {
    std::lock_guard<std::mutex> g(L().lock);
    for (const Child& c : L().children) tasks.push_back(c.task);
  }
  for (HTASK t : tasks) endChild(t, 0);
  L().observer = nullptr;
  L().fake = false;
  L().guard = nullptr;
  L().guardContext = nullptr;
}

}  // namespace exec

namespace w16 {

UINT WinExec(const char* commandLine, UINT cmdShow) {
  exec::pollChildren();
  exec::Plan p;
  p.record.commandLine = commandLine ? commandLine : "";
  UINT result = commandLine ? exec::plan(commandLine, p) : UINT(exec::kNotFound);
  if (result == 0) result = exec::start(p, cmdShow);
  p.record.result = result;
  if (exec::L().observer) exec::L().observer(p.record);
  return result;
}

}  // namespace w16
