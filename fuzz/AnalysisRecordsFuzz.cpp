// Values the analyses read back from their own results in the drawing, each
// through the routine that reads it:
//   point_intervals  a single-point marker's ztamberlux data: the interval
//                    texts (ParseIntervalText), the hour range of the table
//                    (ReadPointIntervals) and its hour axis;
//   affected_height  an analysis line's shadowh height, the default of the
//                    along-line height prompt (GetDefaultAffectedHeight);
//   facade_angle     a facade's angle, TAMBER_MAPLINE 10703, as the facade
//                    unfolding reads it (ReadFacadeAngle);
//   shadow_minute    a shadow outline's TamberShadeTime minute and its
//                    BjAndTamberTime text (ReadShadowOutlineMinute);
//   plot_height      an envelope plot's PLOTHEIGHT (ReadPlotHeight).
//
// Input: one item of the entity's extended data per line (kdfuzz::XdataChain)
// after the application named above; "a" goes on with the second application
// (BjAndTamberTime for shadow_minute, another one elsewhere).
//
// What is taken holds within the limits its reader promises; a height that is
// written back reads back.
#include "FuzzTarget.h"

#include <cmath>
#include <cstdlib>

#include "DrawingRoutines.h"
#include "EngineNames.h"
#include "EnvelopeRecords.h"
#include "FacadeUnfold.h"
#include "LabelRecords.h"
#include "LineAnalysis.h"
#include "LineAnalysisFrame.h"
#include "ResultLabels.h"
#include "SinglePointRun.h"
#include "SinglePointTable.h"
#include "StoreyLimits.h"
#include "TimeLabelCodecs.h"
#include "TimeText.h"
#include "acutads.h"
#include "dbents.h"
#include "dbmain.h"
#include "razod60.h"

namespace {

const char* const kOtherApp = "KD_FUZZ_OTHER";
const char* const kFacadeApp = "TAMBER_MAPLINE";
const char* const kPlotApp = "PLOTHEIGHT";

// One drawing holding one entity per target, made once; an entity on the
// building layer (the along-line default counts only those).
AcDbObjectId Holder(int which) {
  static AcDbObjectId ids[5];
  static bool made = false;
  if (!made) {
    made = true;
    static AcDbDatabase db(true, true);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    for (const char* app : {kSinglePointApp, kAffectedHeightApp, kFacadeApp, kShadeTimeApp,
                            kShadeBothTimesApp, kPlotApp, kOtherApp})
      acdbRegApp(app);
    AddNewLayer(engine_names::kBuildingLayer);
    for (int i = 0; i < 5; ++i) {
      AcDbLine* line = new AcDbLine(AcGePoint3d(0, i, 0), AcGePoint3d(10, i, 0));
      line->setLayer(engine_names::kBuildingLayer);
      AddToDb(line, ids[i]);
    }
  }
  return ids[which];
}

// The entity's data of both applications replaced by the input's.
bool SetInput(int which, const char* app, const char* otherApp, const uint8_t* data, size_t size) {
  resbuf* chain = kdfuzz::XdataChain(app, otherApp, data, size);
  const bool set = kdfuzz::SetXdataChain(Holder(which), app, otherApp, chain);
  acutRelRb(chain);
  return set;
}

}  // namespace

KD_FUZZ_TARGET(point_intervals) {
  if (!SetInput(0, kSinglePointApp, kOtherApp, data, size)) return 0;
  const AcDbObjectId id = Holder(0);
  for (int key : {10001, 10002}) {
    CString text;
    if (!GetXdata(id, kSinglePointApp, key, 1000, text)) continue;
    CUIntArray minutes;
    minutes.Add(7);
    if (!ParseIntervalText(text, minutes)) {
      KD_FUZZ_REQUIRE(minutes.GetSize() == 1);
      continue;
    }
    KD_FUZZ_REQUIRE(minutes.GetSize() % 2 == 1);
    for (INT_PTR i = 1; i < minutes.GetSize(); ++i) KD_FUZZ_REQUIRE(minutes[i] <= 24 * 60);
  }
  AcDbObjectIdArray points;
  points.append(id);
  int from = -1, to = -1;
  KD_FUZZ_REQUIRE(ReadPointIntervals(points, from, to) == 1);
  KD_FUZZ_REQUIRE(from >= 0 && from <= 24 && to >= 0 && to <= 24);
  int a = 0, b = 0;
  SinglePointTableAxis(true, from, to, a, b);
  KD_FUZZ_REQUIRE(a >= 0 && a <= 9 && b >= 15 && b <= 26 && (b - a) % 2 == 0);
  return 0;
}

KD_FUZZ_TARGET(affected_height) {
  if (!SetInput(1, kAffectedHeightApp, kOtherApp, data, size)) return 0;
  AcDbObjectIdArray picked;
  picked.append(Holder(1));
  const double h = GetDefaultAffectedHeight(picked);
  KD_FUZZ_REQUIRE(IsPlaneHeightValue(h));
  // The prompt takes it; written back as the run writes it (the framework's
  // "%.2f", which rounds as its C runtime does), it reads back.
  KD_FUZZ_REQUIRE(WriteAffectedHeight(Holder(1), h));
  CString text;
  text.Format("%.2f", h);
  KD_FUZZ_REQUIRE(GetDefaultAffectedHeight(picked) == std::atof(text));
  return 0;
}

KD_FUZZ_TARGET(facade_angle) {
  if (!SetInput(2, kFacadeApp, kOtherApp, data, size)) return 0;
  double a = 99;
  if (!ReadFacadeAngle(Holder(2), kIsochroneFacadeAngleRecord, a)) {
    KD_FUZZ_REQUIRE(a == 99);
    return 0;
  }
  KD_FUZZ_REQUIRE(std::isfinite(a) && std::fabs(a) <= 2 * 3.14159265358979323846);
  return 0;
}

KD_FUZZ_TARGET(shadow_minute) {
  if (!SetInput(3, kShadeTimeApp, kShadeBothTimesApp, data, size)) return 0;
  for (bool beijing : {true, false}) {
    int minute = -99;
    bool both = false;
    if (!ReadShadowOutlineMinute(Holder(3), beijing, minute, both)) {
      KD_FUZZ_REQUIRE(minute == -99);
      continue;
    }
    // A day moved by the time difference of the panel's longitudes.
    KD_FUZZ_REQUIRE(minute >= kMinOtherBasisMinute && minute <= kMaxOtherBasisMinute);
    KD_FUZZ_REQUIRE(ShadowStepPrompt(minute, beijing ? 1 : 2).GetLength() < 80);
  }
  return 0;
}

KD_FUZZ_TARGET(plot_height) {
  if (!SetInput(4, kPlotApp, kOtherApp, data, size)) return 0;
  double metres = -99;
  if (!ReadPlotHeight(Holder(4), metres)) {
    KD_FUZZ_REQUIRE(metres == -99);
    return 0;
  }
  KD_FUZZ_REQUIRE(metres >= 0 && metres <= kPlotMaxHeightMetres);
  return 0;
}
