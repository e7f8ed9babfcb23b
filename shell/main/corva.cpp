// corva: the shell program. It opens the machine (creating the default one on first
// use) and starts the shell full-screen on the display, or headless when there is none.
//   --info              report the machine folder, drives and CORVA.INI, and exit
//   --png FILE          run headless and write the screen to FILE when the shell is
//                       first idle (after start-up and logon)
//   --exit-after-png    with --png: then log off and end, as the exit command does
//   --fullscreen        fill the display instead of a window of the screen's size
//   --home DIR, --host FILE   the machine folder and host file (see the README)
// Exit status: 18 when the shell ran and ended, 1 for a bad machine or host file, 2 for
// a bad command line, 3 when no screen can be shown.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "admin/least_admin.h"
#include "files/least_files.h"
#include "hookdll/least_hook.h"
#include "menus/object_services.h"
#include "platform/backend/headless/headless.h"
#include "platform/backend/select/select.h"
#include "platform/gdi/fonts.h"
#include "platform/host/setup/machine.h"
#include "platform/user/wm_testing.h"
#include "secdll/least_security.h"
#include "shell/globals.h"
#include "shell/instance.h"
#include "shell/services.h"
#include "shell/startup.h"
#include "tools/least_tools.h"
#include "win16/user.h"

namespace {

constexpr int kExitMachine = 1;
constexpr int kExitUsage = 2;
constexpr int kExitScreen = 3;

const char kUsage[] =
    "usage: corva [--home DIR] [--host FILE] [--info] [--png FILE [--exit-after-png]] [--fullscreen]\n"
    "Starts the Corvane shell on the machine folder (default: the one `make run` creates).\n"
    "  --info            report the machine folder, its drives and CORVA.INI, and exit\n"
    "  --png FILE        run headless and write the screen to FILE once start-up is done\n"
    "  --exit-after-png  with --png: then log off and end the shell\n"
    "  --fullscreen      fill the display\n"
    "  --help            this text\n";

void report(const host::MachineInfo& m) {
  std::cout << "Corvane machine folder: " << m.options.home << (m.created ? " (created)" : "") << "\n";
  std::cout << "Host configuration: " << m.config.file << "\n";
  std::cout << "Drives:\n";
  for (const host::DriveConfig& d : m.config.drives)
    std::cout << "  " << d.letter << ":  " << host::driveKindName(d.type) << "  " << d.hostDirectory << "  ["
              << d.label << "]" << (d.mediaPresent ? "" : "  (no media)") << "\n";
  std::cout << "Windows directory: " << m.config.windowsDirectory << "\n";
  std::cout << "System directory: " << m.config.systemDirectory << "\n";
  std::cout << "CORVA.INI: " << m.corvaIni << (m.corvaIniFound ? "" : " (missing)") << "\n";
  if (m.baseDir.empty()) {
    std::cout << "BASEDIR: (not set)\n";
  } else {
    std::cout << "BASEDIR: " << m.baseDir << (m.baseDirExists ? " (exists" : " (does not exist");
    if (!m.baseDirHost.empty()) std::cout << ", " << m.baseDirHost;
    std::cout << ")\n";
  }
}

struct Options {
  bool info = false;
  bool help = false;
  bool fullscreen = false;
  bool exitAfterPng = false;
  std::string png;
  std::string unknown;
};

// The arguments the machine options left (argv[0] excluded).
Options parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--info") {
      o.info = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--exit-after-png") {
      o.exitAfterPng = true;
    } else if (a == "--png" && i + 1 < args.size()) {
      o.png = args[++i];
    } else if (a.rfind("--png=", 0) == 0) {
      o.png = a.substr(6);
    } else if (a == "--home" || a == "--host") {
      ++i;  // taken by the machine options
    } else if (a.rfind("--home=", 0) == 0 || a.rfind("--host=", 0) == 0) {
    } else if (o.unknown.empty()) {
      o.unknown = a;
    }
  }
  if (o.exitAfterPng && o.png.empty() && o.unknown.empty()) o.unknown = "--exit-after-png (without --png)";
  return o;
}

std::string pngPath;
bool exitAfterPng = false;

// At the first idle moment: the screen to the PNG file, then the logoff when asked for.
void writeScreenOnce() {
  if (pngPath.empty()) return;
  const gdi::Surface& screen = user::screen();
  if (!backend::headless::savePng(screen.pixels.data(), screen.width, screen.height, pngPath))
    std::cerr << "corva: cannot write " << pngPath << "\n";
  pngPath.clear();
  if (exitAfterPng && shell::globals().mainWindow)
    w16::PostMessage(shell::globals().mainWindow, w16::WM_COMMAND, shell::IDM_ENDSESSION, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const Options options = parse(args);
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (!options.unknown.empty()) {
    std::cerr << "corva: unknown option " << options.unknown << "\n" << kUsage;
    return kExitUsage;
  }
  base::ErrorOr<host::StartOptions> start = host::startOptions(argc, argv, CORVANE_DEFAULT_HOME);
  if (!start) {
    std::cerr << "corva: " << start.error().message << "\n";
    return kExitMachine;
  }
  base::ErrorOr<host::MachineInfo> machine = host::openMachine(*start);
  if (!machine) {
    std::cerr << "corva: " << machine.error().message << "\n";
    return kExitMachine;
  }
  if (options.info) {
    report(*machine);
    return 0;
  }

  const host::HostConfig& hc = host::activeConfig();
  if (std::string error = gdi::setFaceAliases(hc.fontAliases); !error.empty())
    std::cerr << hc.file << ": " << error << "\n";
  std::string why;
  auto screen = backend::openBackend(hc.screenWidth, hc.screenHeight,
                                     options.png.empty() ? backend::Choice::Auto : backend::Choice::Headless,
                                     options.fullscreen, &why, hc.fontMode == host::FontMode::Host);
  if (!screen) {
    std::cerr << "corva: " << why << "\n";
    return kExitScreen;
  }
  if (screen->headless() && options.png.empty()) {
    std::cerr << "corva: " << (why.empty() ? "no display" : why) << "; " << backend::headlessHint() << "\n";
    return kExitScreen;
  }
  backend::install(screen->backend());
  gdi::setFontProvider(screen->fonts());

  admin::LeastAdminServices adminServices;
  secdll::LeastSecurityServices securityServices;
  hookdll::LeastHookServices hookServices;
  files::LeastFileServices fileServices;
  tools::LeastToolServices toolServices;
  shell::ShellServices& s = shell::services();
  s.admin = &adminServices;
  s.security = &securityServices;
  s.hook = &hookServices;
  s.files = &fileServices;
  s.tools = &toolServices;
  corvane::menus::InstallObjectServices();
  pngPath = options.png;
  exitAfterPng = options.exitAfterPng;
  s.onIdle = writeScreenOnce;

  const int code = shell::WinMain(shell::ShellInstance(), w16::HINSTANCE(), "", w16::SW_SHOWNORMAL);
  s = shell::ShellServices{};
  user::resetForTests();  // the window manager's own classes and state, before the back end goes
  gdi::setFontProvider(nullptr);
  backend::uninstall();
  return code;
}
