// Ids of the demonstration program's menus and dialog (read by the resource compiler and C++).
#define IDM_DEMO_DIALOG 101
#define IDM_DEMO_EXIT 102
#define IDM_DEMO_MINIMIZE 103
#define IDM_DEMO_MAXIMIZE 104
#define IDM_DEMO_RESTORE 105
#define IDM_DEMO_RED 106
#define IDM_DEMO_BLUE 107
#define IDC_DEMO_COMBO 201
#define IDC_DEMO_SCROLL 202
#define IDC_DEMO_LEVEL 203
