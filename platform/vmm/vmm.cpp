// The driver host (see vmm/vmm.h). Everything here runs on the program's thread; the DOS-call
// hook is installed into the DOS layer, the hot-key filter into the window manager's input.
#include "vmm/vmm.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/backend/api/backend.h"
#include "win16/user.h"

namespace vmm {

namespace {

struct HotKey {
  uint32_t handle = 0;
  uint16_t scan = 0;
  uint32_t shiftState = 0;
};

struct Host {
  std::map<uint16_t, void*> devices;
  std::vector<HotKey> hotKeys;
  uint32_t nextHandle = 1;
  std::vector<uint8_t> swallowedDown;  // scan codes whose press was swallowed
  VmNotice created, ended;
};

Host& host() {
  static Host h;
  return h;
}

uint32_t currentShiftState() {
  uint32_t state = 0;
  if (w16::GetKeyState(w16::VK_SHIFT) < 0) state |= 0x0001;
  if (w16::GetKeyState(w16::VK_CONTROL) < 0) state |= 0x0080;
  if (w16::GetKeyState(w16::VK_MENU) < 0) state |= 0x0100;
  return state;
}

bool matches(const HotKey& key, uint8_t scan, bool extended, uint32_t state) {
  if ((key.scan & 0xFF) != scan) return false;
  uint8_t kind = uint8_t(key.scan >> 8);
  if (kind != 0xFF && (kind != 0) != extended) return false;
  uint32_t mask = key.shiftState >> 16, required = key.shiftState & 0xFFFF;
  return (state & mask) == (required & mask);
}

bool filterKey(uint8_t, uint8_t scan, bool extended, bool down) {
  Host& h = host();
  auto& swallowed = h.swallowedDown;
  if (!down) {
    auto it = std::find(swallowed.begin(), swallowed.end(), scan);
    if (it == swallowed.end()) return false;
    swallowed.erase(it);
    return true;
  }
  uint32_t state = currentShiftState();
  for (const HotKey& key : h.hotKeys)
    if (matches(key, scan, extended, state)) {
      if (std::find(swallowed.begin(), swallowed.end(), scan) == swallowed.end()) swallowed.push_back(scan);
      return true;
    }
  return false;
}

void grab(bool on) {
  if (backend::InputSource* input = backend::current().input) input->grabKeyboard(on);
}

}  // namespace

void HookV86Int21(Int21Hook hook) {
  dos::SetCallHook(std::move(hook));
}

void CallInSystemVM(const std::function<void()>& fn) {
  if (fn) fn();
}

uint16_t EnhancedModeVersion() {
  return 0x030A;
}

bool RegisterDevice(uint16_t deviceId, void* apiEntry) {
  if (!apiEntry) return false;
  return host().devices.emplace(deviceId, apiEntry).second;
}

void UnregisterDevice(uint16_t deviceId) {
  host().devices.erase(deviceId);
}

void* DeviceEntry(uint16_t deviceId) {
  auto it = host().devices.find(deviceId);
  return it == host().devices.end() ? nullptr : it->second;
}

uint32_t DefineHotKey(uint16_t scan, uint32_t shiftState) {
  Host& h = host();
  if ((scan & 0xFF) == 0) return 0;
  h.hotKeys.push_back({h.nextHandle++, scan, shiftState});
  if (h.hotKeys.size() == 1) {
    w16x::SetKeyFilter(&filterKey);
    grab(true);
  }
  return h.hotKeys.back().handle;
}

bool RemoveHotKey(uint32_t handle) {
  auto& keys = host().hotKeys;
  auto it = std::find_if(keys.begin(), keys.end(), [&](const HotKey& k) { return k.handle == handle; });
  if (it == keys.end()) return false;
  keys.erase(it);
  if (keys.empty()) {
    w16x::SetKeyFilter(nullptr);
    grab(false);
  }
  return true;
}

void SetVmNotices(VmNotice created, VmNotice ended) {
  host().created = std::move(created);
  host().ended = std::move(ended);
}

void VmCreated(uint16_t vm) {
  if (host().created) host().created(vm);
}

void VmEnded(uint16_t vm) {
  if (host().ended) host().ended(vm);
}

void resetForTests() {
  if (!host().hotKeys.empty()) w16x::SetKeyFilter(nullptr);
  host() = Host{};
  dos::SetCallHook(nullptr);
}

}  // namespace vmm
