#include "PanelHooks.h"

#include <initializer_list>

#include "LayerTools.h"
#include "adscodes.h"

namespace {
PanelBodyFunc g_bodies[kBodyCount] = {};
AnalysisBasisReader g_basisReader = nullptr;

// True (after the message) when a layer the body puts results on is locked.
// The shadow runs check their own layer, and the single-point run its own, so
// that the window's pick it ends is given back.
bool ResultLayerLocked(PanelBody body) {
  switch (body) {
    case kBodyAreaAnalysis:
    case kBodyLineAnalysis:
      return RefusedOnLockedLayer({"KD_RZ_MFX"});
    case kBodyGridIsochrones:
      return RefusedOnLockedLayer({"KD_RZ_MFX", "KD_RZ_SML", "KD_RZ_SML_NETWORK"});
    case kBodyTimeBoundary:
      return RefusedOnLockedLayer({"KD_RZ_RZSJBZ", "KD_RZ_MFX"});
    case kBodyIsochroneSingleHour:
    case kBodyIsochronesPartial:
    case kBodyIsochronesAll:
      return RefusedOnLockedLayer({"KD_RZ_SML", "KD_RZ_DIMSML"});
    case kBodyWindowAnalysis:
      return RefusedOnLockedLayer({"KD_RZ_WINFX"});
    case kBodyHeightInference:
      return RefusedOnLockedLayer({"KD_RZ_TSFX"});
    default:
      return false;
  }
}
}  // namespace

void SetPanelBody(PanelBody body, PanelBodyFunc func) {
  if (body >= 0 && body < kBodyCount) g_bodies[body] = func;
}

int RunPanelBody(PanelBody body) {
  if (body < 0 || body >= kBodyCount || g_bodies[body] == nullptr) return RTNORM;
  if (ResultLayerLocked(body)) return RTNORM;
  return g_bodies[body]();
}

void SetAnalysisBasisReader(AnalysisBasisReader reader) { g_basisReader = reader; }
AnalysisBasisReader GetAnalysisBasisReader() { return g_basisReader; }
