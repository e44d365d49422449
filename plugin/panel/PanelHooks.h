// The analysis bodies behind the panel's command entries live in higher
// subsystems; each registers its body here when its module starts. A body
// that is not registered does nothing and answers RTNORM.
#pragma once

enum PanelBody {
  kBodySinglePoint,          // ptanalyse
  kBodyAreaAnalysis,         // c:tamberAreaAnalyse
  kBodyLineAnalysis,         // lineanalyse
  kBodyGridIsochrones,       // RunGridIsochrones
  kBodyPositionInference,    // OpenPositionInferenceDlg
  kBodyTimeBoundary,         // RunTimeBoundary
  kBodyMaxShadowRange,       // RunMaxShadowRange
  kBodyShadowDifference,     // RunShadowDifference
  kBodyShadowAnalysis,       // RunShadowAnalysis
  kBodyIsochroneSingleHour,  // RunShadowIsochroneSingleHour
  kBodyIsochronesPartial,    // RunShadowIsochronesPartial
  kBodyIsochronesAll,        // RunShadowIsochronesAll
  kBodyWindowAnalysis,       // winanalyse
  kBodyRoofHeightLabels,     // LabelRoofHeights
  kBodyLegend,               // InsertLegend
  kBodyDrawingNotes,         // InsertDrawingNotes
  kBodyLogChecklist,         // OpenLogChecklist
  kBodyIrregularRoof,        // c:ads_dyjzwwdhigh
  // Height inference: answers RTNORM when the window is open afterwards
  // (also when it already was), anything else when it could not be opened.
  kBodyHeightInference,
  kBodySystemSettings,       // creates once and shows the system settings window
  kBodyCount
};

typedef int (*PanelBodyFunc)();
void SetPanelBody(PanelBody body, PanelBodyFunc func);
// The registered body's answer; RTNORM when none is registered.
int RunPanelBody(PanelBody body);

// The time basis of a fresh analysis parameter record (true: Beijing time);
// false when the record cannot be built. Registered by the engine; without
// it the panel's own basis is taken.
typedef bool (*AnalysisBasisReader)(bool* beijingTime);
void SetAnalysisBasisReader(AnalysisBasisReader reader);
AnalysisBasisReader GetAnalysisBasisReader();
