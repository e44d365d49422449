// Analysis log records and their storage in the drawing.
//
// Every analysis run leaves one entry in the named-objects dictionary:
//   NOD["Log_TotalCmdNumber"]["Log_TotalCmdNumber"]  total counter n (text)
//   NOD["Log_TotalCmdNumber"]["<n>"]                 index string "kind,k"
//   NOD[kind]["NO_Number"]                           per-kind counter k (text)
//   NOD[kind]["<k>"]                                 the record's resbuf chain
// plus a named view "tamberview_<n>" (made unique) saved with the entry.
//
// Numbers n and k run from 1 to kMaxLogNumber (keys of at most nine
// digits). A counter outside 1..kMaxLogNumber is damage and is passed over:
// the next number follows the highest numbered key there. When that would
// pass kMaxLogNumber the entry is not stored and a line says so.
//
// Each of these Xrecords has its codec (below). Writers answer 1 when the
// entry was stored completely, else 0. An entry is written whole or not at
// all: every part is checked through its codec before the first write, and
// when any step fails, the record, its counters, its index string, the
// dictionaries the write created and its named view are taken back, and the
// drawing is as it was before the call.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxdisp.h>
#include <afxtempl.h>

#include <functional>

#include <string>

#include "AnalysisParaRecord.h"
#include "Codec.h"
#include "DictStorage.h"
#include "DrawingRecords.h"
#include "arx.h"
#include "acutads.h"

class Ctamberdlg;
class CCheckListCtrl;

const int kMaxLogNumber = 999999999;

// ---- Kind names (fixed order; analyses take their kind by position) ----

// List 1: the kinds of the general record.
enum AssayKind1 {
  ASSAY_SHADOW = 0,          // "阴影分析"
  ASSAY_POINT = 1,           // "单点分析"
  ASSAY_LINE = 2,            // "多点沿线分析"
  ASSAY_AREA = 3,            // "多点区域分析"
  ASSAY_SINGLE_HOUR_ISO = 4, // "单时阴影法等时线"
  ASSAY_PART_ISO = 5,        // "阴影法局部等时线"
  ASSAY_FULL_ISO = 6,        // "阴影法全部等时线"
  ASSAY_GRID_ISO = 7,        // "网格法等时线"
  ASSAY_MULTI_POINT = 8,     // "多层单点分析"
  ASSAY_MAX_SHADOW = 9,      // "最大阴影范围分析"
  ASSAY_SHADOW_DIFF = 10,    // "阴影差集"
  ASSAY_KIND1_COUNT = 11
};
// List 2: the kinds of the specialised records.
enum AssayKind2 {
  ASSAY_FACADE_ISO = 0,      // "立面等时线"
  ASSAY_POSITION = 1,        // "位置推算"
  ASSAY_HEIGHT = 2,          // "高度推算"
  ASSAY_WINDOW = 3,          // "窗户分析"
  ASSAY_LINE_COMPARE = 4,    // "多层沿线比较"
  ASSAY_POINT_COMPARE = 5,   // "多层单点比较"
  ASSAY_FACADE_AREA = 6,     // "立面多点区域"
  ASSAY_KIND2_COUNT = 7
};

// Fills both lists (emptied first) in their fixed order.
void GetAssayKindLists(CStringArray& list1, CStringArray& list2);
// Kind name at a position of list 1 or 2; empty outside the lists.
CString GetAssayKindName(int list, int position);
// 1 or 2 for the list holding the kind (without case), 0 when in neither.
int FindAssayKindList(const CString& kind, int* position = nullptr);

// ---- Record base ----

class CAssayLog {
 public:
  CAssayLog();
  CAssayLog(const CAssayLog& other) = default;
  CAssayLog& operator=(const CAssayLog& other) = default;
  virtual ~CAssayLog() {}

  // Kind, parameter snapshot of the panel (defaults without one), time now.
  void SetKind(const CString& kind, Ctamberdlg* panel);
  void SetHandles(const AcDbHandleArray& analysed, const AcDbHandleArray& related);
  void SetCommon(const CString& kind, Ctamberdlg* panel, const AcDbHandleArray& analysed,
                 const AcDbHandleArray& related);
  // Stores the numbers, saves the entry's named view, refreshes the north
  // text; answers the north-text result.
  int SetCmdInfo(int totalNumber, int kindNumber);

  // Appends the record's chain; reads it (1/0), advancing the cursor.
  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);

  CString GetHeaderText() const;
  // The number after "分析软件:" and the title's maker name ("8.1" -> 8.1); 0
  // for the older layout.
  double GetVersion() const;
  // Analysis time as the list and header show it ("%y-%m-%d %H:%M:%S").
  CString GetTimeText() const;

  // Append the record's row to the log list; the row map (when given)
  // receives the entry number. Answer the new row.
  int FillListRow(CCheckListCtrl* list, int extraCount, CArray<int, int>* rowMap = nullptr) const;
  int FillListRowCounts(CCheckListCtrl* list, int count1, int count2, int count3,
                        CArray<int, int>* rowMap = nullptr) const;

  int SaveView();
  void RestoreView() const;
  int UpdateNorthText();

  int m_nTotalNumber;               // n
  int m_nKindNumber;                // k
  COleDateTime m_time;              // when the record was filled
  CAnalysisParaRecord m_para;       // the panel's parameters then
  CString m_strKind;
  int m_nFlag;                      // 1; stored and read only
  AcDbHandleArray m_analysed;       // the entities the analysis used
  AcDbHandleArray m_related;
  CString m_strTitle;               // product title
  CString m_strViewName;            // empty until the view is saved
  CString m_strNorth;               // "北方向(度): 90" until refreshed
  int m_nOwnLayout;                 // 0: read from the older chain layout
};

// ---- General record (the kinds of list 1) ----

class CGeneralAssayLog : public CAssayLog {
 public:
  CGeneralAssayLog();
  CGeneralAssayLog(const CGeneralAssayLog& other) = default;
  CGeneralAssayLog& operator=(const CGeneralAssayLog& other) = default;
  ~CGeneralAssayLog() override {}

  void Set(const CString& kind, Ctamberdlg* panel, const AcDbHandleArray& analysed,
           const AcDbHandleArray& related, const AcDbHandleArray& extra, double first,
           double second, int step);

  // Extra handles, first real, second real, step, then the base chain.
  void ToRb(resbuf** chain) const;
  int FromRb(resbuf** cursor);
  int FillListRow(CCheckListCtrl* list, CArray<int, int>* rowMap = nullptr) const;

  // Detail text: header, snapshot, the parameter lines, an empty line.
  CString GetText(const CString& label1, const CString& label2, const CString& label3,
                  int minutes) const;
  CString GetParamText(const CString& label1, const CString& label2, const CString& label3,
                       int minutes) const;
  // GetText with the labels and minutes flag of the record's kind.
  CString GetKindText() const;

  int m_nStep;                      // minutes
  double m_dFirst;                  // receiving-plane height, metres
  double m_dSecond;                 // sample spacing, metres
  AcDbHandleArray m_extra;
};

// The labels and minutes flag that a general kind's detail text uses; false
// (labels empty, minutes 1) for a kind outside list 1.
bool GetGeneralKindLabels(const CString& kind, CString& label1, CString& label2,
                          CString& label3, int* minutes);

// ---- Free routines ----

// base when no view of that name exists, else base + "_2", "_3", ...
void MakeUniqueViewName(CString& out, const CString& base);
// 1 with the rotation in degrees of the drawing's only north arrow; 0 with
// angle -1 when there is none, more than one, or it cannot be read.
int GetNorthAngle(double& angle);

// ---- Codecs of the log's Xrecords ----

// The bytes of a record are those of its chain (ChainBytes); a record reads
// them with its own FromRb, the one reader of the log window too
// (ReadAssayLogChain); two records are the same when their bytes are.
template <class Record>
bool ReadAssayLogChain(const resbuf* chain, Record& out) {
  Record record;
  resbuf* cursor = const_cast<resbuf*>(chain);
  if (!record.FromRb(&cursor)) return false;
  out = record;
  return true;
}

template <class Record>
std::string FormatAssayLogRecord(const Record& record) {
  resbuf* chain = nullptr;
  record.ToRb(&chain);
  std::string bytes = ChainBytes(chain);
  acutRelRb(chain);
  return bytes;
}

template <class Record>
bool ParseAssayLogRecord(const std::string& bytes, Record& out, CString& why) {
  resbuf* chain = nullptr;
  if (!BytesChain(bytes, &chain)) {
    why = "不是记录的数据项";
    return false;
  }
  const bool read = ReadAssayLogChain(chain, out);
  acutRelRb(chain);
  if (!read) why = "记录读不出";
  return read;
}

template <class Record>
bool SameAssayLogRecord(const Record& a, const Record& b) {
  return FormatAssayLogRecord(a) == FormatAssayLogRecord(b);
}

template <class Record>
constexpr KdCodec<Record> AssayLogRecordCodec(const char* name) {
  return {name, ParseAssayLogRecord<Record>, FormatAssayLogRecord<Record>, SameAssayLogRecord<Record>};
}

// The general record (the kinds of list 1).
extern const KdCodec<CGeneralAssayLog> kGeneralAssayLogCodec;

// A counter ("NO_Number" of a kind, "Log_TotalCmdNumber"): a whole number
// 1..kMaxLogNumber in decimal.
extern const KdCodec<int> kAssayLogCounterCodec;

// An index string of the total dictionary: the kind, ',' and the per-kind
// number in decimal (shortest form), as the log window finds the record.
struct AssayLogIndex {
  CString kind;
  int number = 0;
};
extern const KdCodec<AssayLogIndex> kAssayLogIndexCodec;

// ---- Read back (the log window) ----

// The counter of all entries: Missing, or Read / Damaged through its codec.
KdRecordRead ReadAssayLogTotal(int& total);
// Entry n's index string through its codec: Missing, Read or Damaged.
KdRecordRead ReadAssayLogIndex(int n, AssayLogIndex& out);
// The record an index names, as the log keeps it; null when there is none.
// The caller reads it with ReadAssayLogChain and frees it.
resbuf* ReadAssayLogRecordChain(const AssayLogIndex& index);

// ---- Store ----

// The number after the counter under counterKey of the dictionary and after
// every numbered record already there (a damaged counter never leads to
// overwriting a record; one outside 1..kMaxLogNumber is passed over). 0 when
// the numbers are used up.
int NextAssayLogNumber(const char* dictionary, const char* counterKey);

// A record's checked write: formats the record, reads it back with its codec
// and, when it reads back the same, calls commit with its bytes and the pass
// of the drawing's record writes (KdWriteChecked); false with why otherwise.
typedef std::function<bool(const std::string& bytes, const KdRecordPass& pass)> AssayLogCommit;
typedef std::function<bool(const AssayLogCommit& commit, CString* why)> AssayLogCheckedWrite;

// The write steps shared by every record class: numbers the record (its view
// saved), checks the record, both counters and the index string through their
// codecs before anything is written, then stores the entry whole or puts
// every part back. A record that would not read back is refused whole with a
// line (the view taken back, nothing of the log changed).
int StoreCheckedAssayLogEntry(const CString& kind, CAssayLog& record, const AssayLogCheckedWrite& write);

template <class Record>
int StoreAssayLogEntry(const CString& kind, Record& record, const KdCodec<Record>& codec) {
  return StoreCheckedAssayLogEntry(kind, record, [&](const AssayLogCommit& commit, CString* why) {
    return KdWriteChecked<Record>(codec, record, commit, why);
  });
}

// Deletes one entry: record Xrecord k of the kind and the named view. The
// counters and the index string stay.
int DeleteAssayLogEntry(const CString& kind, int kindNumber, const CString& viewName);

// ---- Writers ----

int WriteGeneralAssayLog(const AcDbHandleArray& analysed, const AcDbHandleArray& extra,
                         const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                         double first, double second, int step);

int LogShadowAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                      const CString& kind, Ctamberdlg* panel, double first);
int LogPointAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                     const CString& kind, Ctamberdlg* panel, double first);
int LogLineAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray& extra,
                    const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                    double first, double second);
int LogAreaAnalysis(const AcDbHandleArray& analysed, const AcDbHandleArray& extra,
                    const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                    double first, double second);
int LogSingleHourIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                           const CString& kind, Ctamberdlg* panel, double first, int step);
int LogPartIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray& extra,
                     const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                     double first, int step);
int LogFullIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                     const CString& kind, Ctamberdlg* panel, double first, int step);
int LogGridIsochrone(const AcDbHandleArray& analysed, const AcDbHandleArray& extra,
                     const AcDbHandleArray& related, const CString& kind, Ctamberdlg* panel,
                     double first, double second, int step);
// The maximum shadow range's form of LogShadowAnalysis.
int WriteLogEntryWithEmptyList(const AcDbHandleArray& analysed, const AcDbHandleArray& related,
                               const CString& kind, Ctamberdlg* panel, double first);
