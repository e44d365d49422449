// The calendar clock of the platform: the machine's, or one a script pinned,
// with the machine's time zone or a pinned one.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "headless.h"

namespace headless {
namespace {

// Guards the four values below, so that no reader sees a pin's flag without its value.
std::mutex g_clockMutex;
bool g_clockPinned = false;
long long g_pinnedSeconds = 0;
bool g_zonePinned = false;
// For example 480 for UTC+8; negative to the west.
int g_minutesEast = 0;

// True with the pinned zone's minutes east of UTC, false for the machine's zone.
bool PinnedZone(int& east) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  east = g_minutesEast;
  return g_zonePinned;
}

}  // namespace

// A pinned clock stands still at whole seconds, so its milliseconds are 0. The pointer may be
// null.
long long Now(int* milliseconds) {
  {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_clockPinned) {
      if (milliseconds) *milliseconds = 0;
      return g_pinnedSeconds;
    }
  }
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (milliseconds) *milliseconds = (int)(ts.tv_nsec / 1000000);
  return (long long)ts.tv_sec;
}

void PinClock(long long utcSeconds) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_clockPinned = true;
  g_pinnedSeconds = utcSeconds;
}

void PinZone(int minutesEast) {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_zonePinned = true;
  g_minutesEast = minutesEast;
}

// Ends both pins. The old values stay behind but count for nothing while the flags are false.
void UnpinClock() {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  g_clockPinned = g_zonePinned = false;
}

bool ClockPinned() {
  std::lock_guard<std::mutex> lock(g_clockMutex);
  return g_clockPinned;
}

// With a pinned zone the offset is added first and the sum broken down as if it were UTC: second 0
// at 480 minutes east gives 08:00.
bool LocalTime(long long utcSeconds, struct tm& out) {
  int east = 0;
  if (PinnedZone(east)) {
    const time_t t = (time_t)(utcSeconds + east * 60LL);
    if (gmtime_r(&t, &out) == nullptr) return false;
    out.tm_isdst = 0;
    return true;
  }
  const time_t t = (time_t)utcSeconds;
  return localtime_r(&t, &out) != nullptr;
}

// The reverse of LocalTime. It also normalizes the fields of local in place, as timegm and mktime
// do.
long long MakeLocalTime(struct tm& local) {
  int east = 0;
  if (PinnedZone(east)) {
    local.tm_isdst = 0;
    const time_t t = timegm(&local);
    // The failure value is tested before the offset is taken off, which would otherwise disguise
    // it as a time.
    return t == (time_t)-1 ? -1 : (long long)t - east * 60LL;
  }
  return (long long)mktime(&local);
}

// Sets utcSeconds only on success; zoneGiven and minutesEast may already have changed when it
// returns false.
bool ParseClock(const std::string& text, long long& utcSeconds, bool& zoneGiven, int& minutesEast) {
  int y, mo, d, h, mi, s, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
  if (y < 1970 || y > 2999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 ||
      mi < 0 || s < 0)
    return false;
  std::string zone = text.substr((size_t)used);
  const size_t b = zone.find_first_not_of(" \t");
  zone = b == std::string::npos ? "" : zone.substr(b, zone.find_last_not_of(" \t") - b + 1);
  zoneGiven = !zone.empty();
  minutesEast = 0;
  if (zone == "Z") {
    minutesEast = 0;
  } else if (zoneGiven) {
    int zh, zm, n = 0;
    // n counts what was read after the sign, so n + 1 must be the whole length: "+08:00" has n = 5
    // and size 6. Anything trailing is refused.
    if ((zone[0] != '+' && zone[0] != '-') || std::sscanf(zone.c_str() + 1, "%2d:%2d%n", &zh, &zm, &n) != 2 ||
        (size_t)n + 1 != zone.size() || zh > 14 || zm > 59 || zh < 0 || zm < 0)
      return false;
    // The sign covers hours and minutes alike: "-03:30" gives -210.
    minutesEast = (zone[0] == '-' ? -1 : 1) * (zh * 60 + zm);
  }
  struct tm t;
  std::memset(&t, 0, sizeof t);
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
  if (zoneGiven) {
    const time_t u = timegm(&t);
    // timegm rolls an impossible date over, February 30 into March, so a changed day shows that
    // the date does not exist.
    if (u == (time_t)-1 || t.tm_mday != d) return false;
    utcSeconds = (long long)u - minutesEast * 60LL;
    return true;
  }
  // Lets mktime decide on daylight saving. Text without a zone is read in the machine's zone, not
  // a pinned one.
  t.tm_isdst = -1;
  const long long u = (long long)mktime(&t);
  if (u == -1 || t.tm_mday != d) return false;
  utcSeconds = u;
  return true;
}

}  // namespace headless
