// The square node grid of the grid-method isochrones, and the clipping of the
// drawn network lines at the building footprints.
//
// BuildSampleGrid: row 0 at the smallest y, column 0 at the smallest x; every
// row holds the same number of slots, of which the reported column count were
// placed. An analysed node carries (row, column) in m_nRow/m_nCol; a node
// inside the boundary's box but outside the boundary, or inside a building
// whose height band holds the plane, carries -1/-1. Empty slots keep the
// default record.
//
// ClipSegmentByBuildings sets each band building's elevation to 0 for the
// length of a midpoint test and puts it back; callers bracket it in their undo
// group. Circles are crossed at the chords of their 20-piece division; other
// entities than circles and lightweight polylines never cut a line.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "BuildingRecord.h"
#include "SamplePoint.h"
#include "gearrays.h"
#include "gecurves.h"

typedef CArray<CSamplePoint, const CSamplePoint&> CSampleRow;

class CSampleGrid : public CArray<CSampleRow, const CSampleRow&> {};

inline void SerializeElements(CArchive&, CSampleRow*, INT_PTR) { AfxThrowNotSupportedException(); }

// One piece of a building outline: kind 0 a line segment, 1 a circular arc.
class COutlinePiece {
 public:
  COutlinePiece();

  int m_nKind;
  AcGeLineSeg2d m_line;
  AcGeCircArc2d m_arc;
};

inline void SerializeElements(CArchive&, COutlinePiece*, INT_PTR) { AfxThrowNotSupportedException(); }

typedef CArray<COutlinePiece, const COutlinePiece&> COutlinePieceArray;
typedef CArray<AcGeLineSeg2d, const AcGeLineSeg2d&> CLineSeg2dArray;

inline void SerializeElements(CArchive&, AcGeLineSeg2d*, INT_PTR) { AfxThrowNotSupportedException(); }

// True when the plane height h lies in the record's band [base, base + height]
// (ends within 1e-5).
bool IsPlaneInHeightBand(const CBuildingRecord& building, double h);

// boundaryKind: 1 polyline picked, 2 region drawn, 4 window of two corners.
// spacing in drawing units, plane height in metres. False when a polygon
// boundary has no enclosing rectangle, on a user break (polled once a row),
// and (*tooLarge set, nothing laid) when the grid would hold more than
// kMaxSamplePoints slots.
bool BuildSampleGrid(int boundaryKind, double spacing, const AcGePoint3dArray& boundary,
                     const CBuildingRecordArray& buildings, CSampleGrid& grid, int& rows,
                     int& columns, double planeHeightMetres, bool* tooLarge = nullptr);

// The pieces of the segment outside the footprints of the buildings whose band
// holds the plane height (drawing units); answers their count.
int ClipSegmentByBuildings(AcGeLineSeg2d segment, const CBuildingRecordArray& buildings,
                           CLineSeg2dArray& pieces, double planeHeight);

// The crossing routines append to the list and answer its total count.
int CrossCircleOutline(AcGeLineSeg2d segment, AcDbObjectId circle, AcGePoint2dArray& crossings);
int CrossPolylineOutline(AcGeLineSeg2d segment, AcDbObjectId entity, AcGePoint2dArray& crossings);
int CrossOutlinePiece(AcGeLineSeg2d segment, COutlinePiece piece, AcGePoint2dArray& crossings);

// The line and arc pieces of a lightweight polyline, one per vertex whose
// segment is a line or an arc; false for anything else.
bool SplitPolylinePieces(AcDbObjectId id, COutlinePieceArray& pieces);
