#include "DrawingRoutines.h"

bool GroupEntities(AcDbObjectIdArray, AcDbObjectId&) { return false; }
void SetEntityPointsZ(const AcDbObjectIdArray&, double) {}
bool IsNumberChars(CString) { return false; }
bool PointLineDistance(AcGePoint3d, AcGePoint3d, AcGePoint3d, double&) { return false; }
bool WindowOnWall(AcDbObjectId, AcGePoint3d, AcGePoint3d&, AcGePoint3d&) { return false; }
int ReadPointIntervals(const AcDbObjectIdArray&, int& startHour, int& endHour) {
  startHour = endHour = 0;
  return 0;
}
int FindLongestInterval(const CMinutePairArray&, CMinutePair&) { return 0; }
