// Facade isochrones (LMDSX): a vertical node grid over every projection wall
// between a bottom and a top elevation, tested with the point-test engine and
// drawn standing on the wall line: network and labels on KD_RZ_SML_NETWORK,
// isochrones on KD_RZ_SML. Every entity of a wall carries LMFLAG 10009 (the
// handle text of the wall's first network line) and TAMBER_MAPLINE 10703 (the
// wall direction in radians, "%f"), which c:lmzk reads.
//
// The log entry takes the first wall's two ends.
#pragma once

#include <afx.h>

#include <string>
#include <vector>

#include "LabelRecords.h"
#include "SampleGrid.h"
#include "dbid.h"
#include "gelnsg3d.h"

// Extended data of the facade pictures.
constexpr const char* kFacadeFlagApp = "LMFLAG";
constexpr int kFacadeFlagKey = 10009;
constexpr int kFacadeAngleKey = kFacadeAngleItemKey;
// The wall key of a facade picture's entity is kFacadeKeyRecord, its angle
// kIsochroneFacadeAngleRecord (LabelRecords.h).

void RunFacadeIsochrones();

// Column count of a wall of length (metres) at spacing s: n + 1 when the
// remainder is below s/3, else n + 2. The row count of [bottom, top] the same.
// 0 for a count that SampleCountFits refuses.
int FacadeGridCount(double length, double spacing);
// Whether the grid of a wall of that length (metres) between the elevations
// holds at most kMaxSamplePoints nodes.
bool FacadeIsochroneGridFits(double length, double bottom, double top, double spacing);
// The nodes of a whole run over walls of these lengths (metres), which a run
// holds at most kMaxSamplePoints of; not finite when an axis of a wall alone
// is beyond it.
double FacadeIsochroneRunNodes(const std::vector<double>& lengths, double bottom, double top, double spacing);

// The facade grid of a wall from p0 to p1 (drawing units, z 0) between the
// elevations (metres): rows upwards, columns from p0, the last column at p1;
// every node analysed (row, column), z 0. Empty when the grid does not fit.
void BuildFacadeIsochroneGrid(const AcGePoint3d& p0, const AcGePoint3d& p1, double bottom,
                              double top, double spacing, double unitScale, CSampleGrid& grid,
                              int& rows, int& columns);

// The wall under a pick: the first segment of two distinct consecutive
// vertices of the entity on which its point closest to pick lies, with z 0.
bool FindWallSegment(const AcDbObjectId& entity, const AcGePoint3d& pick, AcGeLineSeg3d& wall);

// Elevations suggested by a wall entity: its base and base + height; a top
// below 1e-5 becomes 100.
void WallEntityElevations(const AcDbObjectId& entity, double& bottom, double& top);
