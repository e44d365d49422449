// The live evaluation of the single-point run: CDynamicPointMonitor watches
// the host's input points (object snaps), CDynamicSinglePoint owns the run's
// parameters, step table and obstruction records, performs one pick with
// dragging and the keywords "U" (undo the last point) and "D" (live display
// on/off), evaluates points and keeps the live text beside the cursor.
// CSinglePointRow is the row record of the single-point dialog. And the text
// routines that make and change the live text.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "AnalysisParams.h"
#include "BuildingRecord.h"
#include "SamplePoint.h"
#include "SolarStep.h"
#include "acedinpt.h"
#include "adsdef.h"
#include "dbid.h"
#include "gepnt2d.h"
#include "gepnt3d.h"

class AcApDocument;

// Row record of the single-point dialog's row list.
class CSinglePointRow {
 public:
  CSinglePointRow() { MakeEmpty(); }
  CSinglePointRow(const CSinglePointRow& other) { Assign(other); }
  CSinglePointRow& operator=(const CSinglePointRow& other) {
    Assign(other);
    return *this;
  }

  void MakeEmpty();
  void Set(int number, AcDbObjectId textId, AcDbObjectId markerId);
  void Assign(const CSinglePointRow& other);
  // The id is non-null, valid and not erased.
  bool HasText() const;
  bool HasMarker() const;

  int m_nNumber;  // -1 when empty
  AcDbObjectId m_idText;
  AcDbObjectId m_idMarker;
};

// Row records are not archived.
inline void SerializeElements(CArchive&, CSinglePointRow*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CSinglePointRow, const CSinglePointRow&> CSinglePointRowArray;

// Input-point monitor registered with the input-point manager of the document
// current at construction; it remembers whether the last input was snapped to
// an object and where.
class CDynamicPointMonitor : public AcEdInputPointMonitor {
 public:
  CDynamicPointMonitor();
  ~CDynamicPointMonitor() override;

  Acad::ErrorStatus monitorInputPoint(
      bool& appendToTooltipStr, char*& additionalTooltipString, AcGiViewportDraw* drawContext,
      AcApDocument* document, bool pointComputed, int history, const AcGePoint3d& lastPoint,
      const AcGePoint3d& rawPoint, const AcGePoint3d& grippedPoint,
      const AcGePoint3d& cartesianSnappedPoint, const AcGePoint3d& osnappedPoint,
      AcDb::OsnapMask osnapMask, const AcArray<AcDbCustomOsnapMode*>& customOsnapModes,
      AcDb::OsnapMask osnapOverrides, const AcArray<AcDbCustomOsnapMode*>& customOsnapOverrides,
      const AcArray<AcDbObjectId>& apertureEntities,
      const AcArray<AcDbObjectIdArray>& nestedApertureEntities,
      const AcArray<int>& gsSelectionMark, const AcArray<AcDbObjectId>& keyPointEntities,
      const AcArray<AcDbObjectIdArray>& nestedKeyPointEntities,
      const AcArray<int>& keyPointGsSelectionMark, const AcArray<AcGeCurve3d*>& alignmentPaths,
      const AcGePoint3d& computedPoint, const char* tooltipString) override;
  bool excludeFromOsnapCalculation(const AcArray<AcDbObjectId>& nestedEntity,
                                   int gsSelectionMark) override;

  // False when the last input was not snapped and the cursor has moved since
  // the last snapped input; else the snapped point.
  bool GetSnappedPoint(AcGePoint3d& out) const;

  AcApDocument* m_pDocument;
  BYTE m_bFirstCall;     // 1 until the first computed point
  BYTE m_bCursorMoved;   // raw point differs from the one of the last snapped input
  AcGePoint3d m_lastRaw;
  BYTE m_bSnapped;       // the last input was snapped to an object
  AcGePoint3d m_snapped;
};

class CDynamicSinglePoint : public CDynamicPointMonitor {
 public:
  CDynamicSinglePoint();
  ~CDynamicSinglePoint() override;

  // One pick with dragging: RTNORM, RTNONE, RTCAN, RTKWORD or RTERROR. out is
  // the cursor point (on RTNORM at the test height).
  int PickTestPoint(AcGePoint3d& out);
  // Evaluates the point against the records; fills the four result texts and
  // the live text. False without the dialog or without any record.
  bool Evaluate(const AcGePoint3d& point);
  // Shows or hides the live text (the argument is not used).
  void UpdateDisplay(const char* text);
  // The keyword of the last input.
  int ReadKeyword(CString& out);
  // Erases the live text that follows the cursor (the end of a run).
  void EraseLiveText();
  // Takes the single-point window's test height when its text is one the run
  // can use (ReadTestHeight); false, with the last one taken kept, when not.
  bool TakeTestHeight();

  ads_name m_ssLiveText;
  AcGePoint3d m_cursor;
  AcGePoint3d m_textOffset;
  ads_name m_entLiveText;
  BYTE m_bLiveDisplay;  // starts at 1
  BYTE m_bTextShown;    // starts at 0
  AcDbObjectId m_idLiveText;
  CString m_strLiveText;
  CBuildingRecordArray m_buildings;
  CRoofRecordArray m_roofs;
  CString m_strCumulative;  // FormatMinutes of the total lit minutes
  CString m_strLongest;     // FormatMinutes of the longest lit run
  CString m_strIntervals;   // "(hh:mm - hh:mm ...)", empty when nothing is lit
  CString m_strLongestRange;  // "(hh:mm - hh:mm)", empty when no run
  CAnalysisParams m_params;
  CSolarStepArray m_steps;
  int m_nSteps;
  CSamplePoint m_sample;
  int m_nEvalFlag;
  int m_nStepMinute;
  double m_dViewSize;
  double m_dUnitsPerPixel;
  AcGePoint2d m_screenSize;
  double m_dUnitScale;
  double m_dTestHeight;     // metres, the last usable height taken (1.35 at first)
  CString m_strTestHeight;  // its text as typed
};

// The single-point window's test height as its edit shows it ("1.35" without
// the window).
CString SinglePointHeightText();
// A test height the analysis can use: one number (blanks around it at most)
// from 0 to 8848 m.
bool ReadTestHeight(const CString& text, double& metres);
// Names the test height the run cannot use ("测试点高应在0到8848米之间,请重新输入!")
// and selects its edit.
void RefuseTestHeight();

// The current object (null when none); the drag callback reaches it here.
extern CDynamicSinglePoint* g_pDynamicSinglePoint;

// Drag callback of PickTestPoint: moves the live text by the cursor and, with
// the live display on, evaluates the cursor point. Always RTNORM.
int DynamicPointDragSampler(ads_point point, ads_matrix matrix);

// The display box's text when nothing is evaluated.
CString DynamicDisplayDefaultText();

// Text routines. A new TEXT with the database defaults, placed by the
// alignment code ("", "mc"/"m", "tl", "c"; others place it at pos), style
// "Standard"; RTNORM or RTERROR.
int MakeAlignedText(const AcGePoint3d& pos, const char* text, double height, double rotation,
                    AcDbObjectId& outId, const char* alignment);
// False when the id is null, invalid or erased, the entity cannot be opened
// or is not a TEXT.
bool SetTextString(AcDbObjectId id, const char* text);
bool SetTextPosition(AcDbObjectId id, const AcGePoint3d& pos);
bool SetTextHeight(AcDbObjectId id, double height);
// visibility: 1 invisible, 0 visible.
bool SetTextVisibility(AcDbObjectId id, int visibility);
