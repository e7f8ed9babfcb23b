// The platform's clocks. The tick source counts milliseconds since the platform
// started in a wrapping uint32 (GetTickCount, message times, timers); the wall clock
// gives the local date and time (DOS 2Ah/2Ch, file stamps, the BIOS tick). Both are
// injectable: tests and the headless back end install a VirtualClock.
#pragma once

#include <cstdint>

namespace base {

struct LocalDateTime {
  int year = 1980;  // 1-9999
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 2;  // 0 = Sunday; derived from the date
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual uint32_t ticks() = 0;  // ms since start, modulo 2^32
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalDateTime now() = 0;
};

uint32_t tickCount();      // from the installed tick source (the real one by default)
LocalDateTime localNow();  // from the installed wall clock (the host's local time by default)
// Install a source (null restores the real one). The caller keeps it alive while installed.
void setTickSource(TickSource* source);
void setWallClock(WallClock* clock);

// Virtual time for tests: ticks and wall time move only by advance(), together.
class VirtualClock final : public TickSource, public WallClock {
 public:
  explicit VirtualClock(uint32_t startTicks = 0, LocalDateTime start = {2000, 1, 1, 0, 0, 0, 0, 6})
      : ticks_(startTicks), wall_(normalised(start)) {}
  uint32_t ticks() override { return ticks_; }
  LocalDateTime now() override { return wall_; }
  void advance(uint32_t milliseconds);
  void setTicks(uint32_t ticks) { ticks_ = ticks; }
  void setDateTime(const LocalDateTime& when) { wall_ = normalised(when); }

 private:
  static LocalDateTime normalised(LocalDateTime when);
  uint32_t ticks_;
  LocalDateTime wall_;
};

// Installs a VirtualClock as both sources for the lifetime of the object; the sources
// installed before it (an outer scoped clock, say) come back when it ends.
class ScopedVirtualClock {
 public:
  explicit ScopedVirtualClock(uint32_t startTicks = 0, LocalDateTime start = {2000, 1, 1, 0, 0, 0, 0, 6});
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
  VirtualClock& clock() { return clock_; }
  void advance(uint32_t milliseconds) { clock_.advance(milliseconds); }

 private:
  VirtualClock clock_;
  TickSource* previousTicks_;
  WallClock* previousWall_;
};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(int64_t days, int& year, int& month, int& day);
int dayOfWeek(int year, int month, int day);  // 0 = Sunday

// DOS date word: bits 15-9 year - 1980, 8-5 month, 4-0 day (years clamped to 1980-2107).
// DOS time word: bits 15-11 hour, 10-5 minute, 4-0 seconds / 2.
uint16_t dosDateWord(const LocalDateTime& when);
uint16_t dosTimeWord(const LocalDateTime& when);
LocalDateTime fromDosWords(uint16_t date, uint16_t time);
// The BIOS timer count at 0040:006C: 18.2 Hz ticks since midnight (0x1800B0 per day).
uint32_t biosTicksSinceMidnight(const LocalDateTime& when);

}  // namespace base
