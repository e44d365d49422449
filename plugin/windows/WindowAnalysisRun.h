// The window analysis computation: the window-storey rule (one storey of a
// window group to one or two sample points, their lit intervals to the three
// lit-time texts) and the display rules of the result grid (spans cut off,
// the control-minutes filter).
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "MinutePair.h"
#include "SamplePoint.h"
#include "WindowGroup.h"

// The three lit-time texts of a storey row: left end, right end, full window.
struct CWindowLitTexts {
  CString m_strLeft;
  CString m_strRight;
  CString m_strFull;
};

// "%d:%02d" of a duration in minutes (125: "2:05").
CString FormatLitDuration(int minutes);
// "(" + every interval as "%02d:%02d - %02d:%02d" separated by one blank + ")".
CString FormatIntervalList(const CMinutePairArray& intervals);

// Texts of an analysed point under the centre rule (texts 4 and 5 empty):
// cumulative the total and all intervals, continuous the longest run.
CWindowLitTexts CentreRuleTexts(const CSamplePoint& point, int cumulative);
// Texts of the two analysed ends under the two-end rule; the full window is
// where both ends are lit (IntersectLitIntervals with params), cumulative all
// of it, continuous its longest interval only.
CWindowLitTexts TwoEndRuleTexts(const CSamplePoint& left, const CSamplePoint& right,
                                const CAnalysisParams& params, int cumulative);

// What one window storey analysis needs.
struct CWindowRunInputs {
  const CAnalysisParams* m_params;       // taken when the window opened
  const CAnalysisParams* m_freshParams;  // read at the start of the run (two-end rule)
  const CSolarStepArray* m_steps;
  const CBuildingRecordArray* m_buildings;
  const CRoofRecordArray* m_roofs;
  int m_nCumulative;                     // 1 cumulative, 0 continuous
};

// The sample points of storey k of a group (one at the insertion point under
// the centre rule, the two ends under the two-end rule) at the storey's sill
// level in drawing units. False (no point) when the storey's window width is
// not above 0.
bool BuildStoreyPoints(const CWindowGroup& group, int storey, const CAnalysisParams& params,
                       CSamplePointArray& points);
// Applies the window-storey rule; false when the storey is not analysed.
bool AnalyseWindowStorey(const CWindowGroup& group, int storey, const CWindowRunInputs& in,
                         CWindowLitTexts& out);

// A run's sample points counted before anything is laid: every storey of
// every window at one point (centre rule) or its two ends. Beyond
// kMaxSamplePoints the run is refused with kTooManyWindowPointsText.
extern const char* const kTooManyWindowPointsText;
double WindowAnalysisWork(const CArray<CWindowGroup, const CWindowGroup&>& windows, bool centreRule);

// What the window's rows and the table drawn from them may take in memory.
const double kWindowWorkBudget = 128.0 * (1 << 20);
// One storey row of the window: its result row, grid item and texts
// (about 1.2 KB measured, with the run's points of the row).
const double kWindowRowBytes = 2048;
// One entity of the window table in the drawing: a row's line, texts and
// bars (about 0.9 KB measured).
const double kWindowTableEntityBytes = 1024;
// The storey rows of a run: every storey of every window.
double WindowAnalysisRows(const CArray<CWindowGroup, const CWindowGroup&>& windows);
// Whether rows storey rows (maybe not finite) fit kWindowWorkBudget and the
// export's worksheet (a header row and the storey rows); past either the run
// is refused with WindowRowsRefusal().
bool WindowRowsFit(double rows);
CString WindowRowsRefusal();
// The entities a table row draws: its line, its texts (3 in the centre-point
// layout, 5 with both ends) and one bar per interval of its full-window text.
int WindowTableRowEntities(const CString& fullText, bool centre);
// Whether a table of that many entities fits kWindowWorkBudget; past it the
// table is refused with WindowTableRefusal, nothing drawn.
bool WindowTableFits(double entities);
CString WindowTableRefusal(int rows, double entities);

// A lit-time text as shown: whole with spans, else cut before its first "(".
CString CutLitSpans(const CString& text);
// The minutes of a full-window text (cut before "("): h:mm as h * 60 + mm,
// otherwise the text's integer value.
int ParseLitMinutes(const CString& text);
// The control filter: listed when the filter is off, the text is empty or
// its minutes are below the control minutes.
bool IsStoreyListed(bool controlTime, const CString& fullText, int controlMinutes);
