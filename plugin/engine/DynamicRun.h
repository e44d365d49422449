// The moving-building run: casts the shadow rings of every obstruction per
// solar step, tests the sample points against them, turns each point's
// shaded steps into lit durations and writes one coloured hour label per
// point. And the samplers that turn curves into point records.
#pragma once

#include <afxtempl.h>

#include "AnalysisParams.h"
#include "SamplePoint.h"
#include "dbid.h"

// Point records are not archived.
inline void SerializeElements(CArchive&, CAnalysisPointRecord*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CAnalysisPointRecord, const CAnalysisPointRecord&> CAnalysisPointRecordArray;

// Steps come from the panel's m_solarSteps (filled by the caller). Answers 1
// when the run ends or is broken; labelIds receives every label written.
int RunDynamicAnalysis(const AcDbObjectIdArray& ids, CAnalysisPointRecordArray& points, double planeHeight,
                       double textHeight, AcDbObjectIdArray& labelIds, CAnalysisParams& params);

// Points every spacing (drawing units) along each curve with z 0; a closed
// curve's repeated end point is dropped. True when a record was made.
bool MeasureCurvesToAnalysisPoints(const AcDbObjectIdArray& curves, CAnalysisPointRecordArray& out, double spacing);
bool MeasureCurvesToSamplePoints(const AcDbObjectIdArray& curves, CSamplePointArray& out, double spacing);

// The hour label of a lit duration: "%d+" of v / 60 when v % 60 >= 30.
CString FormatDynamicLabel(int minutes);
