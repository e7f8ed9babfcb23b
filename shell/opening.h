// The opening screen of the first start-up phase: the title on the gradient, the first-run
// configuration question, then a progress bar over three labels.
#pragma once

#include "win16/user.h"

namespace shell {

inline constexpr w16::WPARAM IDM_OPENING_RUN = 1025;  // posted to itself once painted
inline constexpr int kOpeningSteps = 50;

// The opening screen run modally without an owner: 1 when start-up goes on, 0 when the
// first-run configuration was refused.
int RunOpeningDlg();
// The title screen under the opening screen and the primary window: the gradient over the
// client rectangle and "Corvane" in white in `titleFont` at the top left.
void PaintTitleScreen(w16::HDC dc, const w16::RECT& client, w16::HFONT titleFont);
w16::BOOL OPENINGDLGPROC(w16::HWND dialog, w16::UINT message, w16::WPARAM wParam, w16::LPARAM lParam);

}  // namespace shell
