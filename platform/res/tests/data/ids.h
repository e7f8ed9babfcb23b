// Ids shared by sample.rc and the tests (C++ reads the same file).
#pragma once
#define IDS_TITLE 300
#define IDS_LONG 301
#define IDD_MSG 268
#define IDM_NEW (1210)
#define IDM_SAVE 1230
#define ID_ALIAS IDM_SAVE
