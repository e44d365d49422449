// Result labels of the multi-point analyses and the step-by-step display of
// shadow outlines.
//
// A result label is a centre-middle TEXT per sample point on the current
// layer (the caller makes KD_RZ_MFX current): the lit duration that the
// panel's statistics mode asks for, coloured by its hour, with the total and
// the longest lit minutes as tamberluxtime 10701 and 10702 (group 1070).
// Plan labels lie flat at the analysis-plane height; facade labels stand up,
// turned to the wall, and also carry the wall angle (10703, within a turn)
// and LMFLAG 10009. A label's records are written whole through
// LabelRecords.h, or not at all and named on the command line.
// A duration of 24 hours or more takes the colour of hour 23 (the last one).
//
// Shadow outlines (LWPOLYLINE on KD_RZ_SHADE) carry their step minute as
// TamberShadeTime 10701 and normally "Beijing,true-solar" minutes as
// BjAndTamberTime 10000. Showing and blanking them goes through the host's
// redraw of single entities, which changes only the screen.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "SamplePoint.h"
#include "dbid.h"
#include "gepnt3d.h"

constexpr const char* kShadeLayer = "KD_RZ_SHADE";
constexpr const char* kShadeTimeApp = "TamberShadeTime";
constexpr int kShadeTimeKey = 10701;
constexpr const char* kShadeBothTimesApp = "BjAndTamberTime";
constexpr int kShadeBothTimesKey = 10000;
constexpr const char* kLabelTimeApp = "tamberluxtime";

// One outline of a shadow display: its minute and its order number (-1 until
// AssignValueRanks numbers it).
struct CShadowDisplayRecord {
  AcDbObjectId m_id;
  int m_nMinute = 0;
  int m_nOrder = -1;
};
typedef CArray<CShadowDisplayRecord, const CShadowDisplayRecord&> CShadowDisplayRecordArray;

// The label's text for the minutes: "%d" / "%d+" of the hours with the
// simplified display, else "hh:mm".
CString ResultLabelText(int minutes, const CAnalysisParams& params);
// The colour of the minutes' hour; the last colour beyond the list, 256
// (by layer) without colours.
int ResultLabelColour(int minutes, const CUIntArray& hourColours);

// One plan label at the sample's x and y, z at the analysis-plane height.
void LabelAreaResults(CSamplePoint sample, const CUIntArray& hourColours, double textHeight,
                      const CAnalysisParams& params);
// One facade label, stood up and turned by wallAngle (radians); label gets
// its id (null when it could not be added).
void LabelFacadeResults(CSamplePoint sample, const CUIntArray& hourColours, double textHeight,
                        double wallAngle, const CAnalysisParams& params, AcDbObjectId& label);
// A centre-middle TEXT at p with z replaced by zMetres (times 1000 in a
// millimetre drawing), from the current UCS to the world; the entity is
// deleted again when it cannot be added. Always RTNORM.
int MakeResultLabelText(const AcGePoint3d& p, const char* text, double height, double rotation,
                        int colour, AcDbObjectId& id, double zMetres);

// The step minute of a shadow outline in a time basis: the part of the
// BjAndTamberTime text before the comma (Beijing) or after it (true solar),
// else the TamberShadeTime minute. False when the outline has no
// TamberShadeTime minute, and (named on the command line) when that minute is
// not a whole number of the day or the text is not one of
// kShadowBothTimesCodec (TimeLabelCodecs.h); minute is then kept. hasBothTimes tells
// whether the text was there.
bool ReadShadowOutlineMinute(AcDbObjectId id, bool beijing, int& minute, bool& hasBothTimes);

// The stage prompt of the step display. basis: 0 none, 1 Beijing, 2 true solar.
CString ShadowStepPrompt(int minute, int basis);

// c:ssshow: the selected outlines one time step after another, in the
// panel's time basis (Beijing time when there is no panel).
void ShowShadowsStepByStep();

// Order numbers by ascending distinct minute: 1 + the number of distinct
// smaller minutes.
void AssignValueRanks(CShadowDisplayRecordArray& records);

// Redraws every entity with the mode (1 show, 2 blank out); a mode outside
// 0..4 does nothing.
void RedrawEntities(const AcDbObjectIdArray& ids, int mode);

// Tests watch the redraws: the observer sees every entity redrawn and its mode.
typedef void (*RedrawObserver)(AcDbObjectId id, int mode);
void SetRedrawObserver(RedrawObserver observer);
