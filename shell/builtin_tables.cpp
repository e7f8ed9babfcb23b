// The registration tables. Each row is one entry: Unbound<"NAME", "SIGNATURE">() while its
// routine is missing, Bound<routine>("NAME", "SIGNATURE") once it exists (Frame for the
// frame's own message and help built-ins). Binding a row means replacing its entry.
#include "shell/builtin_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "funcky/funcky.h"
#include "funcky/text.h"
#include "script/engine.h"
#include "shell/cache_builtins.h"
#include "shell/event_scripts.h"
#include "shell/frame_builtins.h"
#include "shell/globals.h"
#include "shell/runtype.h"
#include "shell/services.h"
#include "win16/dialogs.h"
#include "win16/user.h"

namespace shell {

namespace {

using script::CallConvention;
using script::Engine;
using w16::HWND;

constexpr CallConvention kPascal = CallConvention::Pascal;

// A text usable as a template argument, so each unbound row's routine carries its name.
template <size_t N>
struct FixedText {
  char text[N]{};
  constexpr FixedText(const char (&s)[N]) { std::copy_n(s, N, text); }
  [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

template <FixedText Name, char Result>
script::RoutineResult notAvailableYet(script::BuiltinFrame& frame) {
  return BuiltinNotAvailable(frame.engine, Name.view(), Result);
}

template <FixedText Name, FixedText Signature>
constexpr ShellBuiltinRow Unbound(CallConvention convention = CallConvention::Program) {
  return {Name.view(), Signature.view(), notAvailableYet<Name, Signature.text[0]>,
          nullptr,     convention,       false};
}

template <auto Function>
constexpr ShellBuiltinRow Bound(std::string_view name, std::string_view signature,
                                CallConvention convention = CallConvention::Program) {
  const script::BuiltinRow row = script::RoutineRow<Function>(name, signature);
  return {row.name, row.signature, row.routine, row.fits, convention, true};
}

// A row of another module's table, which must carry the same signature; a row without its
// routine, which fails to register, when it does not.
ShellBuiltinRow FromTable(std::span<const script::BuiltinRow> table, std::string_view name,
                          std::string_view signature, CallConvention convention) {
  for (const script::BuiltinRow& row : table)
    if (row.name == name && row.signature == signature)
      return {name, signature, row.routine, row.fits, convention, true};
  return {name, signature, nullptr, nullptr, convention, false};
}

// A row of the frame's own table.
ShellBuiltinRow Frame(std::string_view name, std::string_view signature, CallConvention convention) {
  return FromTable(FrameBuiltinTable(), name, signature, convention);
}

HWND windowOf(int16_t value) {
  return HWND(static_cast<uint16_t>(value));
}

int16_t notAvailable(Engine& engine, std::string_view name) {
  return static_cast<int16_t>(BuiltinNotAvailable(engine, name, 'I').integer);
}

// ---- Bound routines ----

int16_t msgBox(int16_t owner, const char* text, const char* caption, uint16_t style) {
  return static_cast<int16_t>(w16::MessageBox(windowOf(owner), text, caption, style));
}
// Through the platform's script gate: a pointer message with a script integer where the
// receiver reads a pointer is refused with 0.
int16_t msgWinPost(int16_t window, uint16_t message, int16_t wParam, int32_t lParam) {
  return static_cast<int16_t>(
      w16x::PostMessageFromScript(windowOf(window), message, static_cast<w16::WPARAM>(wParam), lParam));
}
int32_t msgWinSend(int16_t window, uint16_t message, int16_t wParam, int32_t lParam) {
  return static_cast<int32_t>(
      w16x::SendMessageFromScript(windowOf(window), message, static_cast<w16::WPARAM>(wParam), lParam));
}
int16_t fileError() {
  return static_cast<int16_t>(funcky::lastDosError());
}
int16_t strAt(const char* needle, const char* text) {
  return static_cast<int16_t>(funcky::findText(needle, text, funcky::CaseRule::Exact));
}
int16_t swInit(Engine& engine, const char* port) {
  FileServices* files = services().files;
  return files ? static_cast<int16_t>(files->SWINIT(port)) : notAvailable(engine, "SWINIT");
}
int16_t evalCloseWindow(Engine& engine) {
  ToolServices* tools = services().tools;
  if (!tools) return notAvailable(engine, "EVALCLOSEWINDOW");
  tools->EVALCLOSEWINDOW();
  return 1;
}
// The object layer keeps the event each script was started for.
int16_t getObjEvent() {
  ObjectServices* objects = services().objects;
  return objects ? static_cast<int16_t>(objects->GetObjectEventNumber()) : 0;
}
char* getDropData() {  // the engine frees a text result
  ObjectServices* objects = services().objects;
  return strdup(objects ? objects->GetDropData() : "");
}
int16_t sysConfig(Engine& engine, int16_t owner) {
  AdminServices* admin = services().admin;
  return admin ? static_cast<int16_t>(admin->SYSCONFIG(windowOf(owner))) : notAvailable(engine, "SYSCONFIG");
}

int registerRows(Engine& engine, std::span<const ShellBuiltinRow> rows) {
  int ok = 1;
  for (const ShellBuiltinRow& row : rows) {
    if (row.fits != nullptr && !row.fits(row.signature)) {
      ok = 0;
      continue;
    }
    ok &= script::RegisterBuiltinEx(engine, row.routine, row.name, row.signature, row.convention, 0);
  }
  return ok;
}

}  // namespace

// clang-format off
std::span<const ShellBuiltinRow> BuiltinTable1() {
  static const ShellBuiltinRow kTable1[] = {
    // desktop object properties
    Unbound<"DESKOBJBKCLR", "LCC">(),
    Unbound<"DESKOBJCAPSIZE", "ICC">(),
    Unbound<"DESKOBJOPTIONS", "UCC">(),
    Unbound<"DESKOBJPOSX", "ICC">(),
    Unbound<"DESKOBJPOSY", "ICC">(),
    Unbound<"DESKOBJSHOWSTATE", "ICC">(),
    Unbound<"DESKOBJSIZEX", "ICC">(),
    Unbound<"DESKOBJSIZEY", "ICC">(),
    Unbound<"DESKOBJSTYLE", "UCC">(),
    Unbound<"DESKOBJTEXTCLR", "LCC">(),
    Unbound<"DESKOBJTYPE", "UCC">(),
    Unbound<"DESKOBJWINHANDLE", "ICC">(),
    // script dialogs
    Unbound<"DLGCREATE", "IICCIIIILL">(),
    Unbound<"DLGDELETECONTROL", "III">(),
    Unbound<"DLGDISPLAY", "III">(),
    Unbound<"DLGEND", "II">(),
    Unbound<"DLGEVENT", "II">(),
    Unbound<"DLGEVENTCONTROL", "II">(),
    Unbound<"DLGEVENTCONTROLPARAM", "LII">(),
    Unbound<"DLGEVENTKEY", "UI">(),
    Unbound<"DLGEVENTPOSX", "II">(),
    Unbound<"DLGEVENTPOSY", "II">(),
    Unbound<"DLGFASTEVENT", "II">(),
    Unbound<"DLGSETCAPTION", "IIC">(),
    Unbound<"DLGSETCOLOR", "IIL">(),
    Unbound<"DLGSETFOCUS", "III">(),
    Unbound<"DLGSHOW", "III">(),
    Unbound<"DLGSHOWCONTROL", "IIII">(),
    Unbound<"DLGUPDATECONTROLS", "III">(),
    Unbound<"DLGUPDATESCREEN", "III">(),  // the routine of GFXUPDATESCREEN
    Unbound<"DLGUPDATERECTANGLE", "IIIIIII">(),
    Unbound<"EDITGETTEXT", "CII">(),
    Unbound<"EDITSETTEXT", "IIIC">(),
    // files
    Unbound<"FILETEMPNAME", "C">(),
    // file dialogs
    Unbound<"_FILEOPEN", "CCC">(),
    Unbound<"_FILEDELETE", "ICC">(),
    Unbound<"_FILEPRINT", "CCC">(),
    // graphics windows
    Unbound<"GFXBEGIN", "IIIIIL">(),
    Unbound<"GFXBRINGTOTOP", "III">(),
    Unbound<"GFXDEFWINSTYLE", "L*">(),
    Unbound<"GFXDELETEALL", "III">(),
    Unbound<"GFXDELETEIMAGE", "IIII">(),
    Unbound<"GFXDISPLAY", "III">(),
    Unbound<"GFXDISPLAYIMAGE", "IICIIIIU">(),
    Unbound<"GFXEND", "II">(),
    Unbound<"GFXEVENT", "II">(),
    Unbound<"GFXEVENTKEY", "UI">(),
    Unbound<"GFXEVENTPOSX", "II">(),
    Unbound<"GFXEVENTPOSY", "II">(),
    // image cache
    FromTable(CacheBuiltinTable(), "GFXFLUSHALL", "I", CallConvention::Program),
    FromTable(CacheBuiltinTable(), "GFXFLUSHIMAGE", "IC", CallConvention::Program),
    // graphics windows
    Unbound<"GFXFRAMECREATE", "IIIIIIIILLL">(),
    Unbound<"GFXFRAMEDELETE", "IIII">(),
    Unbound<"GFXFRAMEFLASH", "IIII">(),
    Unbound<"GFXGETIMAGEHEIGHT", "III">(),
    Unbound<"GFXGETIMAGEPOSX", "III">(),
    Unbound<"GFXGETIMAGEPOSY", "III">(),
    Unbound<"GFXGETIMAGEWIDTH", "III">(),
    Unbound<"GFXGETSCREENPOSX", "II">(),
    Unbound<"GFXGETSCREENPOSY", "II">(),
    Unbound<"GFXGETSCREENHEIGHT", "II">(),
    Unbound<"GFXGETSCREENWIDTH", "II">(),
    Unbound<"GFXIMAGEORIGINX", "III">(),
    Unbound<"GFXIMAGEORIGINY", "III">(),
    Unbound<"GFXMOVEIMAGE", "IIIIII">(),
    Unbound<"GFXMOVESCREEN", "IIII">(),
    Unbound<"GFXQUICKVIEW", "UC">(),
    Unbound<"GFXRESIZESCREEN", "IIII">(),
    Unbound<"GFXSETCAPTION", "IIC">(),
    Unbound<"GFXSETCOLOR", "IIL">(),
    Unbound<"GFXSHOWSCREEN", "III">(),
    Unbound<"GFXSIZEIMAGE", "IIIIII">(),
    Unbound<"GFXUPDATESCREEN", "III">(),
    Unbound<"GFXWAIT", "III">(),
    Unbound<"GFXTEXTCLR", "LIIL">(),
    Unbound<"GFXTEXTCREATE", "IIIIIIIUCILC">(),
    Unbound<"GFXTEXTDELETE", "IIII">(),
    Unbound<"GFXTEXTFONT", "IIICI">(),
    Unbound<"GFXTEXTJUSTIFY", "IIII">(),
    Unbound<"GFXTEXTMOVE", "IIIII">(),
    Unbound<"GFXTEXTSET", "IIIC">(),
    Unbound<"GFXTEXTSIZE", "IIIII">(),
    // groups
    Unbound<"GROUPGETLIST", "CC">(),
    Unbound<"GROUPISMEMBER", "ICC">(),
    // add-ins
    Unbound<"INSTALLADDIN", "I">(),
    // script dialog list boxes
    Unbound<"LBADDLINE", "IIIC">(),
    Unbound<"LBDELETELINE", "IIII">(),
    Unbound<"LBGETCOUNT", "III">(),
    Unbound<"LBGETCURLINE", "III">(),
    Unbound<"LBGETLINE", "CIII">(),
    Unbound<"LBINSERTLINE", "IIIIC">(),
    Unbound<"LBSETCURLINE", "IIII">(),
    Unbound<"LBSETLINE", "IIIIC">(),
    // metering
    Unbound<"METERCREATERESOURCE", "ICI">(),
    Unbound<"METERDELETERESOURCE", "IC">(),
    Unbound<"METERGETAVAILABLE", "IC">(),
    Unbound<"METERGETCOUNT", "IC">(),
    Unbound<"METERGETTOTAL", "IC">(),
    Unbound<"METERRESET", "IC">(),
    Unbound<"METERRESOURCE", "ICI">(),
    Unbound<"METERSET", "ICII">(),
    Unbound<"METERWINDOW", "ICI">(),
    // network
    Unbound<"NETISNETWARE", "I">(),
    Unbound<"NETNICADDRESS", "C">(),
    // resources
    Unbound<"RESDATA", "CC">(),
    Unbound<"RESFIND", "CIIC">(),
    Unbound<"RESFINDALL", "CIIC">(),
    // system
    Unbound<"SYSAUDITBEGIN", "ICI">(),
    Unbound<"SYSAUDITEND", "I">(),
    Unbound<"SYSCLOSEALLWINDOWS", "I">(),
    Unbound<"SYSCOMPORTS", "I">(),
    Bound<sysConfig>("SYSCONFIG", "II"),
    Unbound<"SYSFINDWINDOW", "ICC">(),
    Unbound<"SYSFASTDRAW", "I*">(),
    Unbound<"SYSGETDATE", "C">(),
    Unbound<"SYSGETDOSVERSION", "C">(),
    Unbound<"SYSGETFREEGLOBALHEAP", "L">(),
    Unbound<"SYSGETGDIRESOURCES", "L">(),
    Unbound<"SYSGETLARGESTGLOBALOBJECT", "L">(),
    Unbound<"SYSGETLARGESTLOCALOBJECT", "L">(),
    Unbound<"SYSGETPROCESSOR", "C">(),
    Unbound<"SYSGETSYSCOLOR", "LI">(),
    Unbound<"SYSGETMETRICS", "II">(),
    Unbound<"SYSGETSYSTEMRESOURCES", "L">(),
    Unbound<"SYSGETTICKCOUNT", "L">(),
    Unbound<"SYSGETTIME", "C">(),
    Unbound<"SYSGETUSERRESOURCES", "L">(),
    Unbound<"SYSGETWINMODE", "C">(),
    Unbound<"SYSGETWINVERSION", "C">(),
    Unbound<"SYSLASTACTIVITYTIME", "L">(),
    Unbound<"SYSLPTPORTS", "I">(),
    Unbound<"SYSMONITORTYPE", "I">(),
    Unbound<"SYSQUICKMENU", "I">(),
    Unbound<"SYSRUN", "II">(kPascal),
    Unbound<"SYSSETCURSOR", "IC">(),
    Unbound<"SYSSETKEYS", "IUI">(),
    Unbound<"SYSSETREBOOT", "II">(),
    Unbound<"SYSSHAREPALETTE", "I*">(),
    Unbound<"SYSTEMPDRIVE", "C">(),
    Unbound<"SYSVIDEOTYPE", "I">(),
    // users and workstations
    Unbound<"USERGETWS", "CC">(),
    Unbound<"WSGETCURID", "C">(),
    // coordinates and files
    Unbound<"SYSSCRTOWINX", "III">(),
    Unbound<"SYSSCRTOWINY", "III">(),
    Unbound<"SYSWINTOSCRX", "III">(),
    Unbound<"SYSWINTOSCRY", "III">(),
    Unbound<"SYSCREATENULLFILE", "ICI">(),
    Unbound<"SYMANTICS", "I">(),
  };
  return kTable1;
}

std::span<const ShellBuiltinRow> BuiltinTable2() {
  static const ShellBuiltinRow kTable2[] = {
  
    // applications
    Unbound<"APPSCAN", "IC">(),
    Unbound<"APPSELECT", "I">(),
    // strings
    Unbound<"CHRCOUNT", "UCC">(),
    // libraries and command line
    Unbound<"COLORLIBRARY", "I">(),
    Unbound<"COMMANDLINE", "I">(),
    // comment window
    Unbound<"COMMENTCREATE", "IIIIIIL">(kPascal),
    Unbound<"COMMENTDELETE", "I">(kPascal),
    Unbound<"COMMENTUPDATE", "IC">(kPascal),
    Unbound<"COMMENTWINHANDLE", "I">(),
    // desktops
    Unbound<"DESKADDOBJECT", "ICCII">(),
    Unbound<"_DESKADDOBJECT", "ICCII">(),
    Unbound<"DESKCREATE", "CCIICILL">(),
    Unbound<"_DESKCREATE", "C*">(),
    Unbound<"DESKDELETE", "IC">(),
    Unbound<"_DESKDELETE", "I">(),
    Unbound<"DESKOBJADJUST", "ICCLLLIL">(),
    Unbound<"DESKOBJADJUSTPOS", "ICCIIII">(),
    Unbound<"DESKPOPUPMENU", "I">(),
    Unbound<"DESKPROPERTIES", "I">(),
    Unbound<"DESKREMOVEOBJECT", "ICC">(),
    Unbound<"DESKSELECT", "I*">(),
    Unbound<"DESKSETCURRENT", "IC">(),
    // directories
    Unbound<"DIRCURRENT", "C*">(),
    Unbound<"DIRCOPY", "LCCCC">(),
    Unbound<"DIRERASE", "ICC">(),
    Unbound<"DIRGETSIZE", "LC">(),
    Unbound<"DIRSECUREERASE", "ICC">(),
    Unbound<"DIRMANAGER", "IICCIIU">(),
    Unbound<"DIRWINDOWS", "C">(),
    Unbound<"DIRSYSTEM", "C">(),
    Unbound<"DIRSCRIPT", "C">(),
    Unbound<"DIRPRIVATE", "C">(),
    Unbound<"DIRIMAGE", "C">(),
    Unbound<"DIRSOUND", "C">(),
    Unbound<"DIRDATA", "C">(),
    // drives
    Unbound<"DRIVEACCESSBROWSER", "II">(),
    Unbound<"DRIVEACCESSCONTROL", "IC">(),
    Unbound<"DRIVEACCESSRIGHTSLIST", "II">(),
    Unbound<"DRIVECURRENT", "C*">(),
    Unbound<"DRIVEGETICONNAME", "CC">(),
    Unbound<"DRIVEGETTYPE", "IC">(),
    Unbound<"DRIVEMANAGER", "IICIIU">(),
    Unbound<"DRIVEREADY", "IC">(),
    Unbound<"DRIVESTRX", "C*">(),
    // evaluator
    Bound<evalCloseWindow>("EVALCLOSEWINDOW", "I"),
    // files
    Unbound<"FILECOPY", "LCCCC">(),
    Unbound<"FILEDELETE", "ICC">(),
    Unbound<"FILEDECOMPRESS", "LCC">(),
    Unbound<"FILEDRIVE", "CC">(),
    Bound<fileError>("FILEERROR", "I"),
    Unbound<"FILEEXTENSION", "CC">(),
    Unbound<"FILEFINDFULLNAME", "CC">(),
    Unbound<"FILEFULLNAME", "CC">(),
    Unbound<"FILEFIXPATH", "CC">(),
    Unbound<"FILEMANAGER", "IICCCIIU">(),
    Unbound<"FILENAME", "CC">(),
    Unbound<"FILEPATH", "CC">(),
    Unbound<"FILEPATHNAME", "CC">(),
    Unbound<"FILEREADASCII", "CC">(),
    Unbound<"FILERENAME", "ICCC">(),
    Unbound<"FILESECUREERASE", "ICC">(),
    // file-manager events
    Unbound<"FMCREATEEVENT", "IUCCCCII">(kPascal),
    Unbound<"FMEVENTSCRIPT", "I">(),
    Unbound<"FMGETDIR", "CI">(),
    Unbound<"FMGETEVENT", "I">(),
    Unbound<"FMGETDESTINDATA", "C">(),
    Unbound<"FMGETDESTINID", "C">(),
    Unbound<"FMGETDESTINWIN", "I">(),
    Unbound<"FMGETSOURCEDATA", "C">(),
    Unbound<"FMGETSOURCEID", "C">(),
    Unbound<"FMGETSOURCEWIN", "I">(),
    Unbound<"FMSETWIN", "IIC">(),
    Unbound<"FMUPDATE", "II">(),
    Unbound<"FMUPDATEWINDOWS", "II">(),
    // events and drops
    Bound<getDropData>("GETDROPDATA", "C"),
    FromTable(EventBuiltinTable(), "GETEVENT", "I", CallConvention::Program),
    Bound<getObjEvent>("GETOBJEVENT", "I"),
    // groups
    Unbound<"GROUPMEMBERS", "I">(),
    Unbound<"GROUPRPC", "ICC">(),
    Unbound<"GROUPSELECT", "I">(),
    Unbound<"GROUPUPDATE", "I">(),
    Unbound<"GROUPUPDATEMEMBERS", "I">(),
    // help
    Frame("HELP", "IC", kPascal),
    // image library
    Unbound<"IMAGELIBRARY", "I">(),
    Unbound<"_IMAGELIBRARY", "IUC">(),
    // profile files
    Unbound<"INICOMMIT", "IC">(),
    Unbound<"INIDELETEKEY", "ICCC">(),
    Unbound<"INIDELETESECTION", "ICC">(),
    Unbound<"INIGETINT", "UCCCI">(),
    Unbound<"INIGETKEYS", "CCC">(),
    Unbound<"INIGETSTRING", "CCCCC">(),
    Unbound<"INISETINT", "UCCCI">(),
    Unbound<"INISETSTRING", "ICCCC">(),
    // installation assistant
    Unbound<"INSTALLASSISTANT", "I">(),
    // system
    Unbound<"SYSSINGLEUSERMODE", "I">(),
    // monitor and log-off
    Unbound<"LOADMONITOR", "IU">(),
    Unbound<"LOGOFF", "I">(),
    // menus
    Unbound<"MENUADDOBJECT", "ICCII">(),
    Unbound<"MENUCREATE", "CCIIICLL">(),
    Unbound<"MENUDELETE", "IC">(),
    Unbound<"MENUPOPUP", "I*">(),
    Unbound<"MENUFASTCREATE", "CI">(),
    Unbound<"MENUPROPERTIES", "IC">(),
    Unbound<"MENUREMOVEOBJECT", "ICC">(),
    Unbound<"MENUSELECT", "I*">(),
    // mouse
    Unbound<"MOUSECURPOSX", "I">(),
    Unbound<"MOUSECURPOSY", "I">(),
    // messages
    Bound<msgBox>("MSGBOX", "IICCU", kPascal),
    Frame("MSGDELAY", "IIC", kPascal),
    Frame("MSGDLG", "IIICC", kPascal),
    Frame("MSGPOPUP", "IIC", kPascal),
    Frame("MSGPOST", "IIC", kPascal),
    Bound<msgWinPost>("MSGWINPOST", "IIUIL", kPascal),
    Bound<msgWinSend>("MSGWINSEND", "LIUIL", kPascal),
    // network
    Unbound<"NETADDCONNECTION", "ICCC">(),
    Unbound<"NETCANCELCONNECTION", "IC">(),
    Unbound<"NETCAPABILITIES", "II">(),
    Unbound<"NETCURRENTUSER", "C">(),
    Unbound<"NETDRIVES", "II">(),
    Unbound<"NETDRIVECONNECT", "II">(),
    Unbound<"NETDRIVEDISCONNECT", "II">(),
    Unbound<"NETDRIVESELECT", "CI">(),
    Unbound<"NETERROR", "I">(),
    Unbound<"NETERRORTEXT", "CI">(),
    Unbound<"NETEXIST", "I">(),
    Unbound<"NETFILEPROPERTIES", "IIC">(),
    Unbound<"NETGETCONNECTION", "CC">(),
    Unbound<"NETPARAMS", "I">(),
    Unbound<"NETPRINTERS", "II">(),
    Unbound<"NETPRINTERCONNECT", "II">(),
    Unbound<"NETPRINTERDISCONNECT", "II">(),
    Unbound<"NETPRINTERSELECT", "CI">(),
    Unbound<"NETRESTORECONNECTION", "IC">(),
    // objects
    Unbound<"OBJFASTCREATE", "CI">(),
    Unbound<"OBJCREATE", "CCIIIUUICC">(),
    Unbound<"OBJDELETE", "IC">(),
    Unbound<"OBJGETDEFHEIGHT", "IU">(),
    Unbound<"OBJGETDEFWID", "IU">(),
    Unbound<"OBJPROPERTIES", "IC">(),
    Unbound<"OBJSELECT", "I">(),
    // printing
    Unbound<"PRINTFILE", "IIC">(),
    Unbound<"PRINTFILEEX", "IICCIU">(),
    Unbound<"PRINTSTRING", "IICC">(),
    Unbound<"PRINTSTRINGEX", "IICCIU">(),
    Unbound<"PRINTSETUP", "II">(),
    Unbound<"PRINTSTART", "UC">(),
    Unbound<"PRINTEND", "I">(),
    Unbound<"PRINTLINE", "IUC">(),
    Unbound<"PRINTFORMFEED", "IU">(),
    // prompt
    Unbound<"PROMPT", "CCCI">(),
    // colours
    Unbound<"RGB", "LIII">(),
    // tools
    Unbound<"SCHEDMANAGER", "I">(),
    // screen
    Unbound<"SCRGETHEIGHT", "I">(),
    Unbound<"SCRGETWIDTH", "I">(),
    // scripts
    Unbound<"SCRIPTRUNID", "IC">(),
    Unbound<"SCRIPTEDITOR", "IC">(),
    // colours
    Frame("SELECTCOLOR", "LIL", kPascal),
    // running
    Unbound<"CORVFIND", "CC">(),
    FromTable(RunBuiltinTable(), "CORVRUN", "I*", CallConvention::Program),
    // sound
    Unbound<"SNDBEEP", "II">(),
    Unbound<"SNDPLAYWAVEFILE", "I*">(),
    Unbound<"SNDWARBLE", "II">(),
    // strings
    Unbound<"STREMPTY", "IC">(),
    Bound<strAt>("STRAT", "ICC"),
    Unbound<"STREXTRACT", "CCCI">(),
    Unbound<"STRSUB", "CCII">(),
    // system settings
    Unbound<"SYSBASEPATH", "C">(),
    Unbound<"SYSCANACCESS", "IU">(),
    Unbound<"SYSDATADIR", "C">(),
    Unbound<"SYSDATEFORMAT", "C*">(),
    Unbound<"SYSMSGINTERVAL", "I*">(),
    Unbound<"SYSPASSWORDADMIN", "C*">(),
    Unbound<"SYSPASSWORDEXIT", "C*">(),
    Unbound<"SYSPASSWORDMAINT", "C*">(),
    Unbound<"SYSPASSWORDSUPER", "C*">(),
    Unbound<"SYSRPC", "IC">(),
    // system
    Unbound<"SYSTEMMENU", "II">(),
    // system settings
    Unbound<"SYSTIMERINTERVAL", "I*">(),
    // tools
    Unbound<"TASKMANAGER", "I">(),
    Unbound<"UPDATERESOURCE", "IC">(),
    Unbound<"USEREVENTSCRIPT", "IC">(),
    Unbound<"USERGETCURID", "C">(),
    // users
    Unbound<"USERGETADDRESS", "LC">(),
    Unbound<"USERPROPERTIES", "IC">(),
    Unbound<"USERRPC", "ILC">(),
    Unbound<"USERSELECT", "I">(),
    Unbound<"USERUPDATE", "I">(kPascal),
    // script text windows
    Unbound<"WINCREATE", "IC">(),
    Unbound<"WINDELETE", "IC">(),
    Unbound<"WINSETTEXT", "ICIICI">(),
    Unbound<"WINCLS", "ICI">(),
    Unbound<"WINSHOW", "ICI">(),
    Unbound<"WINPRINT", "ICCI">(),
    Unbound<"WINSETDEFAULT", "IC">(),
    Unbound<"WINSIZE", "ICII">(),
    Unbound<"WINMOVE", "ICII">(),
    Unbound<"WPRINTLN", "IC">(),
    // workstations
    Unbound<"WSDETAILS", "IC">(),
    Unbound<"WSEVENTSCRIPT", "IC">(),
    Unbound<"WSGETADDRESS", "LC">(),
    Unbound<"WSRPC", "ILC">(),
    Unbound<"WSSAVEDIR", "ICC">(),
    Unbound<"_WSSAVEDIR", "IC">(),
    Unbound<"WSSELECT", "I">(),
    Unbound<"WSUPDATE", "IC">(kPascal),
    Unbound<"_WSUPDATE", "IC">(kPascal),
    // files
    Unbound<"VIRUSCHECKFILE", "IC">(),
    // screen and users
    Unbound<"XADJ", "II">(),
    Unbound<"YADJ", "II">(),
    Unbound<"USERTYPE", "I">(),
    // home control
    Unbound<"SWCLOSE", "I">(),
    Unbound<"SWCOMMAND", "ICIII">(),
    Unbound<"SWDIRECT", "ICII">(),
    Bound<swInit>("SWINIT", "IC"),
    Unbound<"SWCONTROLLIGHTS", "IC">(),
    Unbound<"SWCONTROLAPPLIANCES", "IC">(),
    // scripts
    Unbound<"_COMPILESCRIPT", "IC">(),
  };
  return kTable2;
}
// clang-format on

int RegisterBuiltins1(Engine& engine) {
  return registerRows(engine, BuiltinTable1());
}

int RegisterBuiltins2(Engine& engine) {
  const int ok = registerRows(engine, BuiltinTable2());
  return RegisterBuiltins1(engine) & ok;
}

std::string NotAvailableText(std::string_view name) {
  return "The built-in " + std::string(name) + " is not available yet";
}

script::RoutineResult BuiltinNotAvailable(Engine& engine, std::string_view name, char resultLetter) {
  const std::string text = NotAvailableText(name);
  script::SetScriptError(engine, script::ScriptError::UnsupportedFeature, engine.positionLine);
  script::WriteOutput(engine, text + "\r\n");
  LogAudit(kAuditError, globals().userAddress, text.c_str());
  script::RoutineResult result;
  // A "C" result must be a heap text: the registry copies and frees it.
  if (resultLetter == 'C') result.text = static_cast<char*>(std::calloc(1, 1));
  return result;
}

}  // namespace shell
