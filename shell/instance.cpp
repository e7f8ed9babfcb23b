// Binds the shell's compiled resource bundle to an instance handle of its own.
#include "shell/instance.h"

#include "base/handles.h"
#include "platform/res/res.h"

// The bundle the resource compiler made of resources/shell/corva.rc (named in
// shell/CMakeLists.txt); naming it keeps the linker from dropping it.
base::ConstBytes corvaBundle();

namespace shell {

w16::HINSTANCE ShellInstance() {
  static w16::HINSTANCE instance = [] {
    static int marker;
    const uint16_t value = base::handleAllocate(base::HandleKind::Instance, &marker);
    if (value && res::bindBundle(w16::HINSTANCE(value), corvaBundle()).ok()) return w16::HINSTANCE(value);
    return w16::HINSTANCE();
  }();
  return instance;
}

}  // namespace shell
