// Reading and creating the SYSTEM, _syscfg and SETUPDATA blocks of the system file.
#include "shell/sysblock.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "funcky/dates.h"
#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "resources/shell/ids.h"
#include "shell/config.h"
#include "shell/pictures.h"
#include "shell/report.h"
#include "shell/services.h"
#include "shell/startup_trace.h"
#include "storage/store.h"
#include "win16/kernel.h"
#include "win16/profile.h"

namespace shell {

using namespace sysblock;

namespace {

constexpr uint32_t kSystemFileSlots = 150;

std::string tableText(unsigned id, const char* fallback) {
  const char* text = LoadStr(id);
  return text && *text ? text : fallback;
}

}  // namespace

std::string DefaultPassword() {
  char value[kPasswordFieldSize] = {};
  const std::string builtIn = tableText(IDS_DEFAULT_ADMIN_PASSWORD, "KIWI");
  w16::GetPrivateProfileString("CONFIG", "DEFAULTPASSWORD", builtIn.c_str(), value, sizeof value,
                               CorvaIniPath().c_str());
  return value;
}

SystemParams DefaultSystemParams(uint32_t green, const std::string& defaultPassword) {
  SystemParams p;
  auto bytes = base::asBytes(p.bytes.data(), p.bytes.size());
  p.setWord(kReturnToLogon, 1);
  p.setWord(kSingleUserMode, 0);
  p.setWord(kReserved4, 1);
  p.setWord(kOpenRetryMs, 2);
  p.setWord(kTimerInterval, 1000);
  p.setWord(kMsgInterval, 2000);
  p.setWord(kReserved12, 1000);
  p.setWord(kDropBufferSize, 4096);
  p.setWord(kTrackingOn, 1);
  p.setText(kLogonBitmap, kLogonBitmapSize, "qvlogon.bmp");
  for (size_t at : {kMaintPassword, kAdminPassword, kExitPassword, kSuperPassword})
    (void)encodePasswordField(defaultPassword, p.password(at));
  p.setText(kDateFormat, kDateFormatSize,
            tableText(IDS_DEFAULT_DATE_FORMAT, "Today is the DDDD day of MMMM, YYYY"));
  p.setWord(kReserved189, 0);
  base::putU32(bytes, kPrivateColor, green);
  base::putU32(bytes, kPublicColor, 0x00FFFF00);
  base::putU32(bytes, kSharedColor, 0x0000FFFF);
  base::putU32(bytes, kDarkBrushColor, 0x00808080);
  base::putU32(bytes, kLightBrushColor, 0x00C0C0C0);
  base::putU32(bytes, kShadowPenColor, 0x00808080);
  base::putU32(bytes, kHighlightPenColor, 0x00FFFFFF);
  return p;
}

int GetStartupParams() {
  GlobalState& g = globals();
  char port[10] = {};
  w16::GetPrivateProfileString("CORV", "PORT", "", port, sizeof port, CorvaIniPath().c_str());
  if (services().files) services().files->SWINIT(port);

  StartupTrace(kTraceMonitoring);
  if (services().admin) services().admin->OpenAuditLog(100);

  StartupTrace(kTraceSystemFile);
  const std::string path = SystemFilePath();
  if (funcky::fileExists(path.c_str(), 0) != 1) {
    MSGPOST(kAuditSystem, "Corvane first time initialization performed.");
    MSGPOST(kAuditSystem, "SYSTEM.DAT not found. Creating new file.");
    flags().firstRun = 1;
    (void)MakeBaseDirectories();
    (void)InstallStockPictures(g.baseDir);
    char scripts[kDirBufferSize] = {};
    (void)InstallStockScripts(GetScriptDir(scripts));
    (void)storage::createResourceStore(path.c_str(), kSystemFileSlots);
  }
  // A failed open leaves systemFile empty: the defaults stand and later writes fail.
  g.systemFile = storage::dmOpen(path.c_str(), 1);

  void* block = nullptr;
  const uint32_t length = g.systemFile ? storage::dmget(g.systemFile, kSystemBlockName, &block) : 0;
  if (block && length == kSystemSize) {
    std::memcpy(g.system.bytes.data(), block, kSystemSize);
  } else {
    // Missing, or of another length: the defaults replace it.
    g.system = DefaultSystemParams(g.display.colours[kGreen], DefaultPassword());
    MSGPOST(kAuditSystem, "Adding default SYSTEM data block to SYSTEM.DAT");
    if (g.systemFile)
      (void)storage::writeResource(g.systemFile, kSystemBlockName, g.system.bytes.data(), kSystemSize,
                                   storage::kResourceScrambled);
  }
  if (block) funcky::farFree(block);

  g.shadowPen = w16::CreatePen(w16::PS_SOLID, g.display.borderWidth, g.system.colour(kShadowPenColor));
  g.highlightPen = w16::CreatePen(w16::PS_SOLID, g.display.borderWidth, g.system.colour(kHighlightPenColor));

  StartupTrace(kTraceResources);
  if (g.system.dropBufferSize() < 1000) g.system.setWord(kDropBufferSize, 4096);
  const size_t dropSize = static_cast<size_t>(g.system.dropBufferSize()) + 1;
  g.dropBuffer = new (std::nothrow) uint8_t[dropSize]();
  if (!g.dropBuffer) {
    ReportError(kErrorMemory, "GetStartupParams(): ObjDropBuffer = NULL");
    return 0;
  }
  g.darkBrush = w16::CreateSolidBrush(g.system.colour(kDarkBrushColor));
  g.lightBrush = w16::CreateSolidBrush(g.system.colour(kLightBrushColor));

  if (g.systemFile && !storage::resourceExists(g.systemFile, kCounterBlockName)) {
    char value[20] = {};
    w16::GetPrivateProfileString("CONFIG", "SERVERBASEADDRESS", "1000", value, sizeof value,
                                 CorvaIniPath().c_str());
    uint8_t counter[kCounterSize];
    base::putU32(base::asBytes(counter, sizeof counter), 0,
                 static_cast<uint32_t>(std::strtol(value, nullptr, 10)));
    (void)storage::writeResource(g.systemFile, kCounterBlockName, counter, sizeof counter,
                                 storage::kResourceScrambled);
    MSGPOST(kAuditSystem, "System configuration data initialized.");
  }
  funcky::setDatePicture(g.system.text(kDateFormat, kDateFormatSize));
  return 1;
}

int AllocSetupData(int flag) {
  GlobalState& g = globals();
  delete[] g.setupData;
  g.setupData = nullptr;
  if (flag) g.setupData = new (std::nothrow) uint8_t[kSetupSize]();
  return 0;
}

int WriteSystemBlock() {
  GlobalState& g = globals();
  if (!g.systemFile) return 0;
  return storage::writeResource(g.systemFile, kSystemBlockName, g.system.bytes.data(), kSystemSize,
                                storage::kResourceScrambled);
}

}  // namespace shell
