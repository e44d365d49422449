#include "PanelHooks.h"

#include "adscodes.h"

namespace {
PanelBodyFunc g_bodies[kBodyCount] = {};
AnalysisBasisReader g_basisReader = nullptr;
}  // namespace

void SetPanelBody(PanelBody body, PanelBodyFunc func) {
  if (body >= 0 && body < kBodyCount) g_bodies[body] = func;
}

int RunPanelBody(PanelBody body) {
  if (body < 0 || body >= kBodyCount || g_bodies[body] == nullptr) return RTNORM;
  return g_bodies[body]();
}

void SetAnalysisBasisReader(AnalysisBasisReader reader) { g_basisReader = reader; }
AnalysisBasisReader GetAnalysisBasisReader() { return g_basisReader; }
