#include "shell/rights.h"

#include "shell/globals.h"

namespace shell {

bool userHasAccess(uint16_t mask) {
  return (globals().user.access & mask) == mask;
}

bool adminOverride() {
  return globals().adminMode != 0;
}

bool MayChangeResource(std::string_view id, uint16_t alsoNeeded) {
  const char scope = id.size() > 1 ? id[1] : '\0';
  if (scope != '1' && scope != '2' && scope != '3') return false;
  if (adminOverride() || scope == '3') return true;
  const uint16_t scopeRight = scope == '2' ? kRightUpdatePublic : kRightUpdateShared;
  return userHasAccess(uint16_t(scopeRight | alsoNeeded));
}

}  // namespace shell
