// Log records of the window analysis, the facade analyses and the
// multi-storey comparisons, and their writers.
//
// The window analysis window and the two comparison windows live in higher
// subsystems; their writers read the values they log from a plain struct
// that the window fills (after taking its control values) and passes in.
// Like every log writer they answer 1 when the entry was stored whole, else
// 0, and write nothing without the main panel or the window.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "AssayLog.h"
#include "gepnt3d.h"

// ---- What the writers read from their windows ----

// One analysed window group of the window analysis window.
struct CWindowGroupValues {
  int m_nNumber = 0;           // window number ("C" + number)
  double m_dIndoorDiff = 0.0;  // indoor/outdoor height difference, metres
  double m_dSill = 0.0;        // sill height, metres
};

// The window analysis window's values that its log record keeps.
struct CWindowAssaySource {
  AcDbObjectIdArray m_obstructions;  // obstructing buildings and roofs
  AcDbObjectIdArray m_windows;       // analysed window groups
  double m_dMinIncidence = 0.0;      // minimum effective incidence angle
  int m_nLimitIncidence = 0;         // 1 when the angle is limited
  CArray<CWindowGroupValues, const CWindowGroupValues&> m_groups;
};

// A multi-storey comparison window's values (along-line or point window).
struct CCompareAssaySource {
  AcDbObjectIdArray m_lists[3];    // the window's three selections, its order
  int m_nFurther = 0;              // point window: its further integer
  int m_nControlHours = 0;
  int m_nStoreys = 0;
  double m_dSpacing = 0.0;         // along-line window only, metres
  double m_dStoreyHeight = 0.0;    // metres
  double m_dIndoorDiff = 0.0;      // metres
  double m_dSill = 0.0;            // above the indoor floor, metres
};

// ---- Window analysis record ("窗户分析") ----

class CWindowAssayLog : public CGeneralAssayLog {
 public:
  CWindowAssayLog();
  CWindowAssayLog(const CWindowAssayLog& other) = default;
  CWindowAssayLog& operator=(const CWindowAssayLog& other) = default;
  ~CWindowAssayLog() override {}

  // Nothing when window is null. Obstructions become the analysed handles,
  // window groups the extra handles; reals and step 0.
  void FillFromDialog(const CString& kind, Ctamberdlg* panel, const CWindowAssaySource* window);

  // The general chain, then angle, limit flag, heights, numbers.
  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);

  // Header, snapshot, angle line, groups; shows "Error!!!" when the two
  // arrays differ in length and lists only the common part.
  CString GetText() const;
  CString GetParamText() const;
  // Analysed and extra handles.
  void GetHighlightHandles(AcDbHandleArray& out) const;

  double m_dMinIncidence;
  int m_nLimitIncidence;
  AcGeDoubleArray m_heights;  // indoor/outdoor difference + sill, metres
  AcGeIntArray m_numbers;     // window group numbers
};

// ---- Facade records ("立面等时线", "立面多点区域") ----

class CFacadeAssayLog : public CAssayLog {
 public:
  CFacadeAssayLog();
  CFacadeAssayLog(const CFacadeAssayLog& other) = default;
  CFacadeAssayLog& operator=(const CFacadeAssayLog& other) = default;
  ~CFacadeAssayLog() override {}

  void Set(const CString& kind, Ctamberdlg* panel, const AcDbHandleArray& analysed,
           const AcDbHandleArray& related, const AcGePoint3d& wall1, const AcGePoint3d& wall2,
           double bottom, double top, double spacing, int step, int second, int third);

  // Wall points, elevations, spacing, three ints, then the base chain.
  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);
  // The base row with no extra count.
  int FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap = nullptr) const;

  CString GetText() const;
  CString GetParamText() const;
  // Analysed handles only.
  void GetHighlightHandles(AcDbHandleArray& out) const;

  AcGePoint3d m_wall1;
  AcGePoint3d m_wall2;
  double m_dBottom;   // metres
  double m_dTop;      // metres
  double m_dSpacing;  // metres
  int m_nStep;        // minutes
  int m_nSecond;      // stored, not shown
  int m_nThird;       // stored, not shown
};

// ---- Multi-storey comparison records ("多层沿线比较", "多层单点比较") ----

class CCompareAssayParams {
 public:
  CCompareAssayParams();
  CCompareAssayParams(const CCompareAssayParams& other) = default;
  CCompareAssayParams& operator=(const CCompareAssayParams& other) = default;
  virtual ~CCompareAssayParams() {}

  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);

  CString m_strA;         // empty; stored
  CString m_strB;         // empty; stored
  int m_nA;               // point window's further integer; 0 for lines
  int m_nControlHours;
  int m_nStoreys;
  double m_dSpacing;      // metres; 0 for the point comparison
  double m_dStoreyHeight;
  double m_dIndoorDiff;
  double m_dSill;
  AcDbHandleArray m_lists[3];
};

class CCompareAssayLog : public CAssayLog {
 public:
  CCompareAssayLog() {}
  CCompareAssayLog(const CCompareAssayLog& other) = default;
  CCompareAssayLog& operator=(const CCompareAssayLog& other) = default;
  ~CCompareAssayLog() override {}

  // SetCommon with two empty lists, then the block from the window.
  void SetLine(const CString& kind, Ctamberdlg* panel, const CCompareAssaySource& window);
  void SetPoint(const CString& kind, Ctamberdlg* panel, const CCompareAssaySource& window);

  // The base chain, then the block.
  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);
  // The sizes of the three entity lists.
  int FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap = nullptr) const;

  // The line kind shows the spacing; the point kind does not.
  CString GetText() const;
  CString GetParamText() const;
  // The three entity lists.
  void GetHighlightHandles(AcDbHandleArray& out) const;
  bool IsLineKind() const;

  CCompareAssayParams m_params;
};

// Declared beside the others; nothing creates, writes or reads it.
class CSpareAssayLog : public CGeneralAssayLog {
 public:
  CSpareAssayLog() : m_dValue(0.0) {}
  CSpareAssayLog(const CSpareAssayLog& other) = default;
  CSpareAssayLog& operator=(const CSpareAssayLog& other) = default;
  ~CSpareAssayLog() override {}

  double m_dValue;
  AcDbHandleArray m_items;
  AcGeIntArray m_values;
};

// ---- Codecs of their Xrecords (AssayLog.h) ----

extern const KdCodec<CWindowAssayLog> kWindowAssayLogCodec;
extern const KdCodec<CFacadeAssayLog> kFacadeAssayLogCodec;
extern const KdCodec<CCompareAssayLog> kCompareAssayLogCodec;  // both comparison kinds

// ---- Writers ----

int WriteWindowAssayLog(const CString& kind, Ctamberdlg* panel, const CWindowAssaySource* window);
int WriteFacadeAssayLog(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                        const CString& kind, Ctamberdlg* panel, const AcGePoint3d& wall1,
                        const AcGePoint3d& wall2, double bottom, double top, double spacing,
                        int step, int second, int third);
int WriteLineCompareAssayLog(const CString& kind, Ctamberdlg* panel,
                             const CCompareAssaySource* window);
int WritePointCompareAssayLog(const CString& kind, Ctamberdlg* panel,
                              const CCompareAssaySource* window);
