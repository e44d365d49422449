// Shadow rings of shadow-polygon records for one solar position on the
// analysis plane, and the two routines that find where an edge of varying
// height reaches a level.
#pragma once

#include "AnalysisParams.h"
#include "RingTests.h"
#include "ShadowBuilding.h"

// The list is refilled, not added to: the tests reuse one list and find the new wall at index 0.
bool GetWallShadows(const CAnalysisParams& params, const CShadowBuilding& building,
                    const CSolarStep& step, CRingList& out);
bool GetTopOutlineShadow(double scale, const CShadowBuilding& building,
                         const CAnalysisParams& params, const CSolarStep& step,
                         AcGePoint3dArray& out);
bool GetTopShadowRing(const CAnalysisParams* params, CSolarStep step, CShadowBuilding building,
                      AcGePoint3dArray& out);
bool GetBoxShadows(const CAnalysisParams* params, CSolarStep step, CShadowBuilding building,
                   CRingList& out);
// A top whose shadow does not get beyond the box gives true with an empty ring, so test the ring
// as well as the result.
bool GetBoxSweepShadow(const CAnalysisParams* params, CSolarStep step, CShadowBuilding building,
                       AcGePoint3dArray& out);
// False for an edge parallel to the shadow direction, either way round, since its shadow has no
// width.
bool GetRoofEdgeShadow(double scale, const CAnalysisParams& params, const CRoofEdge& edge,
                       const CSolarStep& step, AcGePoint3dArray& out);
bool GetWallSegmentShadow(const CAnalysisParams& params, const CRoofEdge& edge,
                          const CSolarStep& step, AcGePoint3dArray& out);
bool GetSlopedFaceShadow(const CAnalysisParams& params, const CRoofEdge& edge,
                         const CSolarStep& step, AcGePoint3dArray& out);
// h1 and h2 belong to p1 and p2; the point found is where the height between them equals the
// level.
bool ClipWallShadow(AcGePoint3d p1, AcGePoint3d p2, double h1, double h2, double level,
                    AcGePoint3d* out);
// A level equal to the upper end's height is no crossing.
bool GetPlaneCrossing(AcGePoint3d a, AcGePoint3d b, double level, AcGePoint3d* out);
