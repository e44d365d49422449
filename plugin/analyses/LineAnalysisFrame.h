// The sampling frame of the multi-point analyses (along-line, area, facade
// area): the obstruction selection and its filter, the obstruction records,
// the drawing-unit check, the multi-point label height, the incidence test
// and the point-test sweep with its shading caches, and the panel's hide and
// show around a run.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "SamplePoint.h"
#include "adsdef.h"
#include "dbid.h"

// Application of the affected height written on analysed lines (key 10001,
// group 1000, "%.2f" metres).
constexpr const char* kAffectedHeightApp = "shadowh";
constexpr int kAffectedHeightKey = 10001;
// Layer of the multi-point result labels.
constexpr const char* kMultiPointLayer = "KD_RZ_MFX";
// Default affected height in metres.
constexpr double kDefaultAffectedHeight = 1.35;

// Selection filter of the obstructions: OR of (building outlines "*POLYLINE,
// LINE,ARC,CIRCLE" on KD_RZ_LK) and (roofs on KD_RZ_WD carrying KD_RZ_WDDG:
// LINE with simplified roofs, else REGION). Released with acutRelRb.
resbuf* BuildObstructionFilter(bool simplifiedRoofs);

// Lets the user select the obstructions with the prompt (no removal prompt);
// answers the selection status of ArxDbgSelSet (0 when something was
// selected; ids then hold the selection in order).
int SelectObstructions(const char* prompt, bool simplifiedRoofs, AcDbObjectIdArray& ids);

// Splits the selection into buildings and roofs and reads their records
// (those that read are kept, in selection order). -1 when the split fails,
// else the number of records read.
int ReadObstructionRecords(const AcDbObjectIdArray& ids, CBuildingRecordArray& buildings,
                           CRoofRecordArray& roofs);

// The unit question is due: the outline points of all records span more than
// spanLimit drawing units in x or in y while the unit scale is below 999.
bool NeedsUnitQuestion(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       double unitScale, double spanLimit = 10000.0);

enum UnitCheckResult { kUnitsKept, kUnitsMillimetres, kUnitsCancelled };
// The unit check: when due, the task-modal Yes/No/Cancel box (Cancel the
// default). Yes or no question: kUnitsKept; No: kUnitsMillimetres (the caller
// sets its run's scale to 1000); Cancel: kUnitsCancelled.
UnitCheckResult CheckDrawingUnits(const CBuildingRecordArray& buildings,
                                  const CRoofRecordArray& roofs, double unitScale,
                                  double spanLimit = 10000.0);

// The unit check applied to a run: millimetres set the run's scale to 1000
// and scale spacing (drawing units) with it. False when cancelled.
bool ApplyDrawingUnits(const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       CAnalysisParams& params, double& spacing);

// The sample spacing prompt of the multi-point runs: metres, Enter takes 1.0,
// zero and negative values are asked again. False when the user leaves.
bool AskSampleSpacing(double& metres);

// A height prompt's default: "%f" without trailing "0" and then ".".
CString FormatHeightDefault(double value);

// Label text height of the multi-point results: spacing (drawing units)
// times 0.5 with the simplified display, else times 0.2.
double MultiPointLabelHeight(double spacing, bool simpleDisplay);

// The solar rays run too nearly along a sample's line: direction of the
// sample (radians; -1 for none), the step's shadow azimuth, the minimum
// incidence angle in degrees. False for a sample without direction or a
// minimum of (about) zero.
bool IsShadedByIncidence(double direction, double shadowAzimuth, double minIncidenceDeg);

// The building and the roof that shaded last (-1 for none), shared by all
// samples and steps of a run.
struct CShadeCache {
  int m_nBuilding = -1;
  int m_nRoof = -1;
};

// The tests of one sample at one step, first hit wins: incidence, the cached
// building, the cached roof, the other buildings, the other roofs (a hit
// there becomes the cached one).
bool IsSampleShaded(const CSamplePoint& sample, const CSolarStep& step,
                    const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                    double minIncidenceDeg, CShadeCache& cache);

// The point-test sweep of the along-line run: for each step in time order
// every sample that is shaded gets the step's minute (truncated) appended to
// its shaded list (the records tested on every core, each sample's incidence
// limit merged in). The user break is polled first; false when the user broke
// it off. The meter is set to the end; the caller starts and restores it.
bool RunPointTestSweep(CSamplePointArray& samples, const CSolarStepArray& steps,
                       const CBuildingRecordArray& buildings, const CRoofRecordArray& roofs,
                       double minIncidenceDeg);

// Hides / shows again the main panel (resource handle pushed around the
// call); nothing without a panel.
void HideMainPanelForRun();
void ShowMainPanelAfterRun();

// The start of a point-test run: the run's parameters and its step table, the
// panel hidden. False, after " 设置基础参数出错!" or " 设置太阳位置参数错误!",
// when either cannot be built (the panel then stays as it is).
bool BeginPointTestRun(CAnalysisParams& params, CSolarStepArray& steps);
// The run's obstructions with the prompt; anything but a made selection prints
// noneMessage (when given), shows the panel again and answers false.
bool SelectRunObstructions(const char* prompt, const char* noneMessage, const CAnalysisParams& params,
                           AcDbObjectIdArray& ids);
