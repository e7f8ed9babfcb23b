// What the security driver and its library need of the virtual machine manager: the DOS-call
// hook (every DOS service of the system with its full descriptor), nested calls in the system
// machine, device API entries found by identifier, hot keys swallowed before the window
// manager sees them, and notices of started and ended machines.
#pragma once

#include <cstdint>
#include <functional>

#include "dosapi/dos.h"

namespace vmm {

constexpr uint16_t kSystemVm = 1;

// Binds the driver's interrupt 21h hook: it runs before every DOS service acts; a refusal
// fails the service with the verdict's AX and extended error. An empty hook unbinds.
using Int21Hook = std::function<dos::DosVerdict(const dos::DosCall&)>;
void HookV86Int21(Int21Hook hook);

// A nested call in the system machine: on the program's thread, a direct call.
void CallInSystemVM(const std::function<void()>& fn);

// INT 2Fh 1600h: the enhanced-mode version, 3.10 as 0x030A (major in the high byte).
uint16_t EnhancedModeVersion();
// INT 2Fh 1684h: a driver registers its API entry under its device identifier (one each).
bool RegisterDevice(uint16_t deviceId, void* apiEntry);
void UnregisterDevice(uint16_t deviceId);
void* DeviceEntry(uint16_t deviceId);  // null when no such driver is loaded

// Hot keys: `scan` is the key's scan code in the low byte (a high byte of 0xFF takes the key
// normal or extended); `shiftState` holds in its high word the mask of shift bits compared
// and in its low word their required values (0x0001 Shift, 0x0080 Ctrl, 0x0100 Alt). A
// defined combination is swallowed (press and release) before hooks and queue. Returns a
// handle (0 when refused).
uint32_t DefineHotKey(uint16_t scan, uint32_t shiftState);
bool RemoveHotKey(uint32_t handle);

// Machines: the launcher numbers each started DOS or Windows child and reports its start
// and end; the driver's notice callbacks hear them.
using VmNotice = std::function<void(uint16_t vm)>;
void SetVmNotices(VmNotice created, VmNotice ended);
void VmCreated(uint16_t vm);
void VmEnded(uint16_t vm);

void resetForTests();

}  // namespace vmm
