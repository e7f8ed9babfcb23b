// The installed menu hooks (see menu_hooks.h).
#include "platform/user/menu_hooks.h"

namespace user {

namespace {
MenuHooks installed;
}

void setMenuHooks(const MenuHooks& hooks) {
  installed = hooks;
}

const MenuHooks& menuHooks() {
  return installed;
}

}  // namespace user
