// Records of the multi-floor comparisons: comparison points (CCmpPt, stored
// as "KD_TAMBERWINPT" extended data on their block reference), the storey
// tables of analysis lines (CStoreyParaRecord), the per-storey results of a
// compared point (CCompareRecord), and the number labels of compared points.
// The largest number label on a layer is GetMaxNumberLabel (BuildingNames.h).
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include <random>
#include <vector>

#include "Codec.h"
#include "dbid.h"
#include "gepnt3d.h"

constexpr const char* kCmpPtApp = "KD_TAMBERWINPT";

class CCmpPtFloor {
 public:
  CCmpPtFloor() { Clear(); }
  void Clear();

  int storeyNumber;     // 0 for the lowest storey
  double storeyHeight;
  double sillHeight;
  AcGePoint3d point;    // carried only
  int reserved1, reserved2;
  int edited;           // non-zero when it differs from the point's defaults
};

inline void SerializeElements(CArchive&, CCmpPtFloor*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CCmpPtFloor, CCmpPtFloor&> CCmpPtFloorArray;

class CCmpPt {
 public:
  CCmpPt();
  CCmpPt(const CCmpPt& other);
  CCmpPt& operator=(const CCmpPt& other);
  virtual ~CCmpPt();

  // storeyCount storeys 0.. with the defaults, then the overrides applied
  // (edited stays 0); the overrides are emptied.
  void RebuildStoreys();

  int number;
  AcDbObjectId entityId;
  int storeyCount;
  double indoorOutdoorDiff;
  double storeyHeight;
  double sillHeight;
  CCmpPtFloorArray storeys;
  CCmpPtFloorArray overrides;
  AcGePoint3d insertionPoint;
  CString xdataApp;
  int spare;

 private:
  void CopyFrom(const CCmpPt& other);
};

bool IdGreater(const CCmpPt& a, const CCmpPt& b);
bool IdLess(const CCmpPt& a, const CCmpPt& b);

// The codec of a point's record: the items 20000, 20001, ... one a line. The
// value holds number, storeyCount, the three defaults and the overrides.
extern const KdCodec<CCmpPt> kCmpPtCodec;

// A point's record: none (no item 20000), damaged (an item that is not five
// resp. three numbers within the limits of StoreyLimits.h, more overrides
// than storeys, an override of a storey the point has not) or read. Only a
// record read whole reaches out; otherwise out keeps what it held.
enum CmpPtRecord { kCmpPtNone, kCmpPtDamaged, kCmpPtRead };
CmpPtRecord ReadCmpPtRecord(AcDbObjectId id, CCmpPt& out);
// True for a record read whole.
bool ReadCmpPtXdata(AcDbObjectId id, CCmpPt& out);
// Whether the record keeps a storey height, difference or sill as it is (it
// keeps three decimals).
bool CmpPtRecordKeeps(double v);
// Whether the record of pt reads back with pt's values (numbers and lengths
// equal), not only its texts.
bool CmpPtReadsBack(const CCmpPt& pt);
// Stores number + idOffset and the defaults, then the edited storeys, as the
// point's whole KD_TAMBERWINPT data in one write. False (nothing written, why
// set) when the record would not read back (CmpPtReadsBack: a length with
// more decimals than it keeps among them), or the object takes no data or
// would pass the bytes it may hold.
bool WriteCmpPtXdata(const CCmpPt& pt, int idOffset, CString* why = nullptr);

// A record as the writer stores it: a number of the numbering, storeys and
// defaults within the limits, some storeys edited.
CCmpPt RandomCmpPtRecord(std::mt19937_64& random);
void AddComparePointRecordCodecs(std::vector<KdCodecEntry>& out);

class CStoreyParaRecord {
 public:
  CStoreyParaRecord();
  CStoreyParaRecord(const CStoreyParaRecord& other);
  CStoreyParaRecord& operator=(const CStoreyParaRecord& other);

  AcDbObjectId objectId;           // the analysis line
  int storeyCount;
  CArray<double, double> heights;  // test point heights above ground, storey 1 first
};

class CCompareRecord {
 public:
  CCompareRecord();
  CCompareRecord(const CCompareRecord& other);
  CCompareRecord& operator=(const CCompareRecord& other);

  AcGePoint3d position;
  int number;
  CArray<int, int> afterValues;
  CArray<int, int> beforeValues;
  AcDbObjectId sourceId;
  BYTE valid;
  CStringArray afterTexts;
  CStringArray beforeTexts;
};

inline void SerializeElements(CArchive&, CStoreyParaRecord*, INT_PTR) { AfxThrowNotSupportedException(); }
inline void SerializeElements(CArchive&, CCompareRecord*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CStoreyParaRecord, CStoreyParaRecord&> CStoreyParaArray;
typedef CArray<CCompareRecord, CCompareRecord&> CCompareRecordArray;

void RemoveStoreyPara(CStoreyParaArray& tables, AcDbObjectId id);
void CollectStoreyParaIds(const CStoreyParaArray& tables, AcDbObjectIdArray& out);
// Keeps the lines that are in definedIds, in order; answers their count.
int KeepDefinedLines(AcDbObjectIdArray& lines, const AcDbObjectIdArray& definedIds);

// A centred, middle TEXT of the number carrying kdnumtxt, and a circle of
// radius 0.1 x height around the point, on the current layer.
void DrawNumberLabel(AcGePoint3d point, int number, double height);
void DrawNumberLabels(const CCompareRecordArray& records, double height);
// 1 when the entity is a TEXT (now centre/middle), else 0.
int SetTextMiddleCentre(AcDbObjectId id);
