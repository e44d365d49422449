// The inference windows' settings codecs for the round-trip property test,
// with values over the range the windows let through to their save.
#include <cstdlib>
#include <string>

#include "HeightInferenceDlg.h"
#include "InferenceLimits.h"
#include "PlotRatio.h"
#include "PlotRatioDlg.h"
#include "PositionInferenceDlg.h"

void AddInferenceSettingsCodecs(std::vector<KdCodecEntry>& out) {
  using inference_limits::kDirectionMax;
  using inference_limits::kEditMax;
  // The storey edit takes 0 to 10000; below 1 m (0 included) the window
  // refuses it before saving. Densities 0-100, a step 0 or 0.1-100.
  out.push_back(KdMakeCodecEntry<CPlotRatioSettings>(kVolumeCodec, [](std::mt19937_64& random) {
    std::uniform_real_distribution<double> storey(kPlotMinStorey, kPlotMaxStorey), density(0, 100),
        step(kPlotMinDensityStep, 100);
    std::uniform_int_distribution<int> pick(0, 9);
    CPlotRatioSettings v;
    v.storey = storey(random);
    v.densityStart = density(random);
    v.densityEnd = density(random);
    v.densityStep = pick(random) == 0 ? 0.0 : step(random);
    return v;
  }));
  // Every edit up to 10000 as the analysis takes it (whole numbers from 1 for
  // the shift, the standard up to a day's minutes; the spacing from 1 cm, the
  // precision from 1e-6), the direction 0 to 360, the flags 0 or 1.
  out.push_back(KdMakeCodecEntry<CPositionSettings>(kWztsCodec, [](std::mt19937_64& random) {
    std::uniform_int_distribution<int> whole(1, int(kEditMax)), day(1, inference_limits::kDayMinutes), flag(0, 1);
    std::uniform_real_distribution<double> real(1e-6, kEditMax), spacing(inference_limits::kMinSpacing, kEditMax),
        direction(0, kDirectionMax);
    CPositionSettings v;
    v.standard = day(random);
    v.interval = spacing(random);
    v.precision = real(random);
    v.maxShift = whole(random);
    v.direction = direction(random);
    v.twoWay = flag(random);
    v.lineMode = flag(random);
    return v;
  }));
  // The spacing (from 1 cm, as the analysis takes it) and the maximum height
  // (from 0.1 m) up to 10000 with at most the six decimals "%f" keeps, the
  // standard from 1 minute to a day's; the precision (not read back) anything
  // in range.
  out.push_back(KdMakeCodecEntry<CHeightSettings>(kGdtsCodec, [](std::mt19937_64& random) {
    std::uniform_int_distribution<int> whole(1, inference_limits::kDayMinutes), flag(0, 1);
    std::uniform_int_distribution<long long> micro(100000, (long long)kEditMax * 1000000),
        spacing((long long)(inference_limits::kMinSpacing * 1000000), (long long)kEditMax * 1000000);
    std::uniform_real_distribution<double> real(0, kEditMax);
    const auto sixDecimals = [&](std::uniform_int_distribution<long long>& d) {
      return std::atof(std::to_string(d(random) / 1e6).c_str());
    };
    CHeightSettings v;
    v.windowMode = flag(random) == 1;
    v.step = sixDecimals(spacing);
    v.minutes = whole(random);
    v.maxHeight = sixDecimals(micro);
    v.precision = real(random);
    return v;
  }));
}
