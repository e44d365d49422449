/*
 * Makes random records for the round-trip test of the drawing codecs and pairs each generator with
 * its codec. The generators draw from the random engine passed in, so the order of the draws
 * decides what a seed yields, and a new or moved draw changes the values after it. Many bounds
 * come from named limits, which keeps the records within what the writers produce.
 */
#include "RecordCodecs.h"

#include <cmath>

#include "SolarDay.h"
#include "TimeText.h"
#include "radove60.h"

namespace {

// Both ends can come up here, while the overload for doubles leaves out its upper end. The bounds
// must be both int or both double to choose one, hence the int casts on some limits below.
int Uniform(std::mt19937_64& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
double Uniform(std::mt19937_64& random, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(random);
}

}  // namespace

ShadowBothTimes RandomShadowBothTimes(std::mt19937_64& random) {
  const double latitude = Uniform(random, -90.0, 90.0), longitude = Uniform(random, 0.0, 180.0);
  COleDateTime date(2027, 1, 1, 0, 0, 0);
  date += COleDateTimeSpan(Uniform(random, 0, 364), 0, 0, 0);
  const int minute = Uniform(random, kMinStepMinute, kMaxStepMinute);
  const int second = Uniform(random, 0, 59);
  const bool beijingBasis = Uniform(random, 0, 1) == 1;
  // The panel's conversion of a step minute (GetDialogTimeMinutes/Hours).
  CSolarDay day(latitude, longitude, date);
  day.Calc();
  // Decimal hours at the middle of the second: minute 545 with second 30 gives 9 + 5/60 +
  // 30.5/3600, about 9.0918.
  const double t = std::trunc(minute / 60.0) + (minute % 60) * (1.0 / 60) + (second + 0.5) * (1.0 / 3600);
  double hours;
  if (beijingBasis) {
    day.m_dBeijingTime = t;
    hours = day.BeijingToSolar();
  } else {
    hours = day.SolarToBeijing(t);
  }
  int h = 0, m = 0, s = 0;
  SplitHours(hours, &h, &m, &s);
  ShadowBothTimes times;
  // Both take the step minute first, then the basis that was not drawn is overwritten with the
  // converted time, its seconds cut.
  times.beijing = times.solar = minute;
  (beijingBasis ? times.solar : times.beijing) = h * 60 + m;
  return times;
}

CWindowGroup RandomWindowGroup(std::mt19937_64& random) {
  CWindowGroup g;
  g.m_nNumber = Uniform(random, 0, int(kMaxWindowNumber));
  g.m_nFloorCount = Uniform(random, 1, int(kMaxWindowFloors));
  g.m_dFloorHeight = Uniform(random, 0.0, kMaxWindowLength);
  g.m_dHeightDiff = Uniform(random, -kMaxWindowLength, kMaxWindowLength);
  g.m_dSillHeight = Uniform(random, -kMaxWindowLength, kMaxWindowLength);
  g.m_dWindowWidth = Uniform(random, 0.0, kMaxWindowLength);
  g.m_dWindowHeight = Uniform(random, 0.0, kMaxWindowLength);
  g.m_dAngle = Uniform(random, 0.0, 2 * 3.14159265358979323846);
  // About one group in four may get up to 600 overrides, the others at most 5.
  const int overrides = Uniform(random, 0, 3) == 0 ? Uniform(random, 0, 600) : Uniform(random, 0, 5);
  for (int i = 0; i < overrides; ++i) {
    CWindowGroupFloor f;
    // Floor numbers are drawn independently, so one may repeat or lie above the floor count.
    f.m_nFloor = Uniform(random, 0, int(kMaxWindowFloorNumber));
    f.m_dFloorHeight = Uniform(random, 0.0, kMaxWindowLength);
    f.m_dSillHeight = Uniform(random, -kMaxWindowLength, kMaxWindowLength);
    f.m_dWindowWidth = Uniform(random, 0.0, kMaxWindowLength);
    f.m_dWindowHeight = Uniform(random, 0.0, kMaxWindowLength);
    g.m_floors.Add(f);
  }
  return g;
}

SinglePointMarkerRecord RandomSinglePointMarker(std::mt19937_64& random) {
  // The run's texts: "h:mm" durations and "(hh:mm - hh:mm ...)" of the steps.
  auto clock = [](int m) {
    CString s;
    s.Format("%02d:%02d", m / 60, m % 60);
    return s;
  };
  const int start = Uniform(random, 0, 24 * 60), end = Uniform(random, start, 24 * 60);
  CString list, longest;
  int total = 0, best = 0;
  // With start 480, an a of 500 and a b of 560 add 08:20 - 09:20 and 60 minutes, and the search
  // goes on at 561. The step past b ends the loop and keeps the intervals apart; a equal to b adds
  // nothing.
  for (int t = start; t < end;) {
    const int a = Uniform(random, t, end), b = Uniform(random, a, end);
    if (b > a) {
      list += clock(a) + " - " + clock(b) + " ";
      total += b - a;
      if (b - a > best) best = b - a, longest = "(" + clock(a) + " - " + clock(b) + ")";
    }
    t = b + 1;
  }
  list.TrimRight();
  SinglePointMarkerRecord r;
  r.cumulative = FormatMinutes(total) + (total > 0 ? "(" + list + ")" : CString());
  r.longest = FormatMinutes(best) + longest;
  r.unlit.Format("%d", end - start - total);
  r.span = FormatMinutes(end - start);
  r.periodStart = FormatMinutes(start);
  r.periodEnd = FormatMinutes(end);
  r.basis = Uniform(random, 0, 1) ? "TamberTime" : "BeiJingTime";
  r.number = Uniform(random, 1, 32767);
  return r;
}

void AddRecordCodecs(std::vector<KdCodecEntry>& out) {
  out.push_back(KdMakeCodecEntry<ShadowBothTimes>(kShadowBothTimesCodec, RandomShadowBothTimes));
  out.push_back(KdMakeCodecEntry<CWindowGroup>(kWindowGroupCodec, RandomWindowGroup));
  out.push_back(KdMakeCodecEntry<SinglePointMarkerRecord>(kSinglePointMarkerCodec, RandomSinglePointMarker));
}
