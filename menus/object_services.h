// The object services the shell (below menus in the layers) reaches the object layer
// through: stores of its own objects, the object window class, object windows and runs,
// and the event an object script was started for.
#pragma once

namespace corvane::menus {

// Installs them as shell::services().objects (the program does so at start-up).
void InstallObjectServices();

}  // namespace corvane::menus
