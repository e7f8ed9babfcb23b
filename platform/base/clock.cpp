// Real and virtual clocks, civil-date arithmetic and the DOS date and time words.
#include "base/clock.h"

#include <chrono>
#include <ctime>

namespace base {
namespace {

const std::chrono::steady_clock::time_point platformStart = std::chrono::steady_clock::now();

class RealTicks final : public TickSource {
 public:
  uint32_t ticks() override {
    auto elapsed = std::chrono::steady_clock::now() - platformStart;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
  }
};

class RealWall final : public WallClock {
 public:
  LocalDateTime now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return LocalDateTime{local.tm_year + 1900,
                         local.tm_mon + 1,
                         local.tm_mday,
                         local.tm_hour,
                         local.tm_min,
                         local.tm_sec,
                         static_cast<int>(ts.tv_nsec / 1000000),
                         local.tm_wday};
  }
};

RealTicks realTicks;
RealWall realWall;
TickSource* tickSource = &realTicks;
WallClock* wallClock = &realWall;

constexpr int64_t kMsPerDay = 86400000;

}  // namespace

uint32_t tickCount() {
  return tickSource->ticks();
}
LocalDateTime localNow() {
  return wallClock->now();
}
void setTickSource(TickSource* source) {
  tickSource = source ? source : &realTicks;
}
void setWallClock(WallClock* clock) {
  wallClock = clock ? clock : &realWall;
}

int64_t daysFromCivil(int year, int month, int day) {
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int dayOfWeek(int year, int month, int day) {
  int64_t weekday = (daysFromCivil(year, month, day) + 4) % 7;  // 1970-01-01 was a Thursday
  return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

LocalDateTime VirtualClock::normalised(LocalDateTime when) {
  when.dayOfWeek = dayOfWeek(when.year, when.month, when.day);
  return when;
}

void VirtualClock::advance(uint32_t milliseconds) {
  ticks_ += milliseconds;  // wraps modulo 2^32 like the real tick count
  int64_t days = daysFromCivil(wall_.year, wall_.month, wall_.day);
  int64_t msOfDay = ((wall_.hour * 60 + wall_.minute) * 60 + wall_.second) * 1000LL + wall_.millisecond;
  msOfDay += milliseconds;
  days += msOfDay / kMsPerDay;
  msOfDay %= kMsPerDay;
  LocalDateTime next;
  civilFromDays(days, next.year, next.month, next.day);
  next.millisecond = static_cast<int>(msOfDay % 1000);
  next.second = static_cast<int>(msOfDay / 1000 % 60);
  next.minute = static_cast<int>(msOfDay / 60000 % 60);
  next.hour = static_cast<int>(msOfDay / 3600000);
  wall_ = normalised(next);
}

ScopedVirtualClock::ScopedVirtualClock(uint32_t startTicks, LocalDateTime start)
    : clock_(startTicks, start), previousTicks_(tickSource), previousWall_(wallClock) {
  setTickSource(&clock_);
  setWallClock(&clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() {
  setTickSource(previousTicks_);
  setWallClock(previousWall_);
}

uint16_t dosDateWord(const LocalDateTime& when) {
  int year = when.year < 1980 ? 1980 : when.year > 2107 ? 2107 : when.year;
  return static_cast<uint16_t>(((year - 1980) << 9) | ((when.month & 0x0F) << 5) | (when.day & 0x1F));
}

uint16_t dosTimeWord(const LocalDateTime& when) {
  return static_cast<uint16_t>(((when.hour & 0x1F) << 11) | ((when.minute & 0x3F) << 5) |
                               ((when.second / 2) & 0x1F));
}

LocalDateTime fromDosWords(uint16_t date, uint16_t time) {
  LocalDateTime when;
  when.year = 1980 + (date >> 9);
  when.month = (date >> 5) & 0x0F;
  when.day = date & 0x1F;
  when.hour = time >> 11;
  when.minute = (time >> 5) & 0x3F;
  when.second = (time & 0x1F) * 2;
  when.dayOfWeek =
      (when.month >= 1 && when.month <= 12 && when.day >= 1) ? dayOfWeek(when.year, when.month, when.day) : 0;
  return when;
}

uint32_t biosTicksSinceMidnight(const LocalDateTime& when) {
  uint64_t msOfDay = ((when.hour * 60ULL + when.minute) * 60 + when.second) * 1000 + when.millisecond;
  return static_cast<uint32_t>(msOfDay * 0x1800B0 / kMsPerDay);
}

}  // namespace base
