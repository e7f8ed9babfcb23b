// Numbers of the shell's string-table entries and dialog controls, read by the resource
// compiler (only the #define lines) and by the shell's C++ code.
#pragma once

#define IDS_ERROR_TITLE_FIRST 420
#define IDS_TRACE_FIRST 1170
#define IDS_DEFAULT_MAINT_PASSWORD 1200
#define IDS_DEFAULT_ADMIN_PASSWORD 1201
#define IDS_DEFAULT_EXIT_PASSWORD 1202
#define IDS_DEFAULT_SUPER_PASSWORD 1203
#define IDS_DEFAULT_DATE_FORMAT 1204

#define ID_MSG_TEXT 268
#define ID_HELP_BUTTON 197
