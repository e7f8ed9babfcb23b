// Reporting and the string table: error reports shown and logged, debug messages, audit
// and tracking lines, the string loader with its three rotating buffers, and help.
#pragma once

#include <cstdint>

namespace shell {

// Classes of ReportError (titles are string-table entries 420-427).
enum ErrorClass : int {
  kErrorMemory = 1,
  kErrorDisk = 2,
  kErrorData = 3,
  kErrorFile = 4,
  kErrorMisc = 5,
  kErrorNetwork = 6,
  kErrorExecution = 7,
  kErrorFatal = 8,
};

inline constexpr const char* kStartupFailureText =
    "Corvane failed startup initialization.  Please consult the documentation for additional information.";

// The text of string-table entry `id` in the next of three 258-byte buffers (valid until
// the third later call), or null when the entry is missing or the buffers do not exist.
const char* LoadStr(unsigned id);
// Allocates (on = 1) or frees (0) the three string buffers and the three work buffers.
[[nodiscard]] bool AllocShellTextBuffers(int on);

// "%-s: %-s" (title, text) to the audit log as an error, then the message box (style 788)
// under the class title. 1, 0 for a null text.
int ReportError(int errorClass, const char* text);
// As ReportError under "DEBUG ERROR" (1) or "DEBUG MESSAGE" (2), only while debugOn.
int DebugReport(int type, const char* text);
// The text to the audit log with that category and the user's address. 1, 0 for null.
int MSGPOST(int category, const char* text);
// A tracking line (category 6) for `address`, only while TrackingOn. 1 written, else 0.
int TrackEvent(uint32_t address, const char* text);
// Help on `topic` from corva.hlp in the base directory; a missing file is shown in a box.
int HELP(const char* topic);

}  // namespace shell
