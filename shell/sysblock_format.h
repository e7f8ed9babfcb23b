// Stored layouts of the system file's own blocks: "SYSTEM" (the system-wide settings,
// 219 bytes), "_syscfg" (the identifier counter, 4 bytes) and "SETUPDATA" (the first-run
// answers, 212 bytes). Little-endian, written scrambled (store flag 2).
//
//  SYSTEM   offset size  field
//           0      u16   ReturnToLogon        (default 1)
//           2      u16   SingleUserMode       (0)
//           4      u16   reserved             (1)
//           6      u16   OpenRetryMs          (2)
//           8      u16   TimerInterval        (1000)
//           10     u16   MsgInterval          (2000)
//           12     u16   reserved             (1000)
//           14     s16   DropBufferSize       (4096)
//           16     u16   TrackingOn           (1)
//           18     66    LogonBitmap          ("qvlogon.bmp")
//           84     16    MaintPassword        (password field, see shell/password.h)
//           100    16    AdminPassword
//           116    16    ExitPassword
//           132    16    SuperPassword
//           148    41    DateFormat           ("Today is the DDDD day of MMMM, YYYY")
//           189    u16   reserved             (0)
//           191    u32   PrivateColor         (the display's green)
//           195    u32   PublicColor          (0x00FFFF00)
//           199    u32   SharedColor          (0x0000FFFF)
//           203    u32   DarkBrushColor       (0x00808080)
//           207    u32   LightBrushColor      (0x00C0C0C0)
//           211    u32   ShadowPenColor       (0x00808080)
//           215    u32   HighlightPenColor    (0x00FFFFFF)
#pragma once

#include <cstddef>

namespace shell::sysblock {

inline constexpr const char* kSystemBlockName = "SYSTEM";
inline constexpr const char* kCounterBlockName = "_syscfg";
inline constexpr const char* kSetupBlockName = "SETUPDATA";

inline constexpr size_t kSystemSize = 219;
inline constexpr size_t kCounterSize = 4;
inline constexpr size_t kSetupSize = 212;

inline constexpr size_t kReturnToLogon = 0;
inline constexpr size_t kSingleUserMode = 2;
inline constexpr size_t kReserved4 = 4;
inline constexpr size_t kOpenRetryMs = 6;
inline constexpr size_t kTimerInterval = 8;
inline constexpr size_t kMsgInterval = 10;
inline constexpr size_t kReserved12 = 12;
inline constexpr size_t kDropBufferSize = 14;
inline constexpr size_t kTrackingOn = 16;
inline constexpr size_t kLogonBitmap = 18;
inline constexpr size_t kLogonBitmapSize = 66;
inline constexpr size_t kMaintPassword = 84;
inline constexpr size_t kAdminPassword = 100;
inline constexpr size_t kExitPassword = 116;
inline constexpr size_t kSuperPassword = 132;
inline constexpr size_t kPasswordSize = 16;
inline constexpr size_t kDateFormat = 148;
inline constexpr size_t kDateFormatSize = 41;
inline constexpr size_t kReserved189 = 189;
inline constexpr size_t kPrivateColor = 191;
inline constexpr size_t kPublicColor = 195;
inline constexpr size_t kSharedColor = 199;
inline constexpr size_t kDarkBrushColor = 203;
inline constexpr size_t kLightBrushColor = 207;
inline constexpr size_t kShadowPenColor = 211;
inline constexpr size_t kHighlightPenColor = 215;

//  SETUPDATA offset size  field
//            0      u16   options (1 scan security, 2 search applications, 4 convert Windows)
//            2      27    drives to scan for security information
//            29     27    drives to search for applications
//            56     132   reserved
//            188    12    date of the configuration
//            200    12    time of the configuration
inline constexpr size_t kSetupOptions = 0;
inline constexpr size_t kSetupSecurityDrives = 2;
inline constexpr size_t kSetupAppDrives = 29;
inline constexpr size_t kSetupDrivesSize = 27;
inline constexpr size_t kSetupDate = 188;
inline constexpr size_t kSetupTime = 200;
inline constexpr size_t kSetupStampSize = 12;

}  // namespace shell::sysblock
