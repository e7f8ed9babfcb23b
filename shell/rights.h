// The user's rights: the rights word of the logged-on user and the one rule that decides
// whether a desktop, menu or object may be changed, called by every store and delete of
// those records so that every path (dialogs, drops, drags, built-ins, list commands,
// window state saves) is refused the same way.
#pragma once

#include <cstdint>
#include <string_view>

namespace shell {

// Rights bits of the user's access word.
enum UserRight : uint16_t {
  kRightDesktops = 1,
  kRightMenus = 2,
  kRightObjects = 4,
  kRightApplications = 8,
  kRightScheduleManager = 16,
  kRightTaskManager = 32,
  kRightOperatingSystem = 64,
  kRightScripting = 128,
  kRightUpdatePublic = 512,
  kRightUpdateShared = 1024,
  kRightMaintenance = 2048,
  kRightAdministration = 4096,
};

// Every bit of `mask` is in the logged-on user's access word.
[[nodiscard]] bool userHasAccess(uint16_t mask);
// The administrative override is on.
[[nodiscard]] bool adminOverride();

// Whether the user may store or delete the record of `id` (a ResourceId: kind letter,
// scope digit, digits). Private ('3'): always. Public ('2'): right 512; shared ('1'):
// right 1024; for those two also every bit of `alsoNeeded`. The administrative override
// allows all three; an ID with any other scope digit is always refused.
[[nodiscard]] bool MayChangeResource(std::string_view id, uint16_t alsoNeeded = 0);

}  // namespace shell
