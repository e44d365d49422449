// Log records of the building height inference ("高度推算") and the building
// position inference ("位置推算"), and their writers.
//
// Each record keeps a parameter block in a present form (records of version
// 8 or more) and an earlier form (lower versions, the older base layout
// included). The version is taken from the record's header text every time
// the record is read, written, assigned, listed or shown.
//
// The inference windows live in a higher subsystem: the writers read the
// values they log from a plain struct that the window fills (after taking
// its control values) and passes in. Like every log writer they answer 1
// when the entry was stored whole, else 0, and write nothing without the
// main panel or the window.
#pragma once

#include <afx.h>

#include "AssayLog.h"

// ---- What the writers read from their windows ----

// The height inference window's values.
struct CHeightAssaySource {
  int m_nWindowMode = 0;           // 1: windows, 0: sample lines
  double m_dStep = 0.0;            // sample step, metres
  int m_nStandard = 0;             // control standard, minutes
  double m_dMaxHeight = 0.0;       // metres
  double m_dPrecision = 0.0;       // metres
  int m_nResultCount = 0;
  AcGeDoubleArray m_results;       // per-target results
  AcGeDoubleArray m_heights;       // buildable heights, one per entry of list 2
  AcDbObjectIdArray m_lists[5];    // the window's five object lists
};

// The position inference window's values.
struct CPosAssaySource {
  AcDbObjectIdArray m_lists[5];    // the window's five object lists
  int m_nMode = 0;                 // 1: list 2 is used, 0: list 3
  double m_dInterval = 0.0;        // sampling interval, metres
  double m_dStandard = 0.0;        // control standard (numeric edit), minutes
  double m_dMaxShift = 0.0;        // maximum shift (numeric edit), metres
  double m_dPrecision = 0.0;       // metres
  double m_dDirection = 0.0;
  int m_nTwoWay = 0;
  CString m_strForward;            // forward shift text
  CString m_strBackward;           // backward shift text
};

// ---- Height inference ----

// The present block (version 8 or more).
class CHeightAssayParams {
 public:
  CHeightAssayParams();
  CHeightAssayParams(const CHeightAssayParams& other) = default;
  CHeightAssayParams& operator=(const CHeightAssayParams& other) = default;
  virtual ~CHeightAssayParams() {}

  // Nothing when window is null. The second flag is set (list 5 is written
  // even when empty); readers follow the stored flag.
  void FillFromDialog(const CHeightAssaySource* window);

  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);
  CString GetText() const;
  // Lists 1 and 2, list 3 (window mode) or 4, list 5 when the flag is set.
  void GetEntityHandles(AcDbHandleArray& out) const;

  bool m_bWindowMode;
  bool m_bFifth;
  double m_dStep;
  int m_nStandard;
  double m_dMaxHeight;
  double m_dPrecision;
  int m_nResultCount;
  AcGeDoubleArray m_results;
  AcGeDoubleArray m_heights;
  AcDbHandleArray m_lists[5];
};

// The earlier block (version below 8).
class CHeightAssayOldParams {
 public:
  CHeightAssayOldParams();
  CHeightAssayOldParams(const CHeightAssayOldParams& other) = default;
  CHeightAssayOldParams& operator=(const CHeightAssayOldParams& other) = default;
  virtual ~CHeightAssayOldParams() {}

  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);
  CString GetText() const;
  void GetEntityHandles(AcDbHandleArray& out) const;

  AcDbHandleArray m_lists[3];
  double m_dPlaneHeight;   // receiving plane, metres
  double m_dMaxHeight;     // maximum control height, metres
  int m_nStandard;         // minutes
  int m_nFurther;          // stored, not shown
  int m_nPending;          // 1: the pending buildings count as obstructed
  CString m_strHeights;    // buildable heights text
};

class CHeightAssayLog : public CAssayLog {
 public:
  CHeightAssayLog();
  CHeightAssayLog(const CHeightAssayLog& other);
  // Base fields, then only the block that the copied header's version selects.
  CHeightAssayLog& operator=(const CHeightAssayLog& other);
  ~CHeightAssayLog() override {}

  void Set(const CString& kind, Ctamberdlg* panel, const CHeightAssaySource* window);

  // The base chain, then the block the version selects.
  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);
  CString GetText() const;
  int FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap = nullptr) const;
  // The lists of the block the version selects.
  void GetHighlightHandles(AcDbHandleArray& out) const;
  bool UsesPresentBlock() const;

  CHeightAssayOldParams m_old;
  CHeightAssayParams m_params;
  mutable double m_dVersion;
};

// ---- Position inference ----

class CPosAssayParams {
 public:
  CPosAssayParams();
  CPosAssayParams(const CPosAssayParams& other) = default;
  CPosAssayParams& operator=(const CPosAssayParams& other) = default;
  virtual ~CPosAssayParams() {}

  // Nothing when window is null.
  void FillFromDialog(const CPosAssaySource* window);
  // The lines shown for records of version 8 or more.
  CString GetText() const;

  // Earlier form only; read and kept, never shown.
  double m_dReal1, m_dReal2, m_dReal3;
  int m_nInt1, m_nInt2;
  CString m_strText1;
  int m_nInt3;
  CString m_strText2, m_strText3;
  AcDbHandleArray m_oldLists[3];
  // Present form.
  AcDbHandleArray m_entities;
  CString m_strInterval;   // "%.1f", metres
  CString m_strStandard;   // "%.1f", minutes
  CString m_strMaxShift;   // "%.1f", metres
  CString m_strPrecision;  // "%.1f", metres
  CString m_strDirection;  // "%.1f"
  CString m_strTwoWay;     // "(双向)" or "(单向)"
  CString m_strForward;
  CString m_strBackward;
};

class CPosAssayLog : public CAssayLog {
 public:
  CPosAssayLog() {}
  CPosAssayLog(const CPosAssayLog& other) = default;
  CPosAssayLog& operator=(const CPosAssayLog& other) = default;
  ~CPosAssayLog() override {}

  // The block from the window, then both base handle lists take copies of
  // the block's entity list.
  void Set(const CString& kind, Ctamberdlg* panel, const CPosAssaySource* window);

  // Always the present form.
  void ToRb(resbuf** chain) const;
  // The form that the header's version selects; an earlier record's three
  // lists are appended to the entity list.
  int FromRb(resbuf** cursor);
  CString GetText() const;
  int FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap = nullptr) const;
  void GetHighlightHandles(AcDbHandleArray& out) const;

  CPosAssayParams m_params;
};

// ---- Codecs of their Xrecords (AssayLog.h) ----

extern const KdCodec<CHeightAssayLog> kHeightAssayLogCodec;
extern const KdCodec<CPosAssayLog> kPosAssayLogCodec;

// ---- Writers ----

int WriteHeightAssayLog(const CString& kind, Ctamberdlg* panel, const CHeightAssaySource* window);
int WritePosAssayLog(const CString& kind, Ctamberdlg* panel, const CPosAssaySource* window);
