// The report dialog (dialog 260, TAMBERREPORT): client, contractor, project,
// analysis parameters, schemes and conclusion of an insolation analysis
// report, kept in parameter files (*.srp, the framework's archive) and turned
// into a Word document (ReportWord.h).
#pragma once

#include <afxwin.h>

#include "DateTimeCtrlEx.h"
#include "LatLonEdit.h"
#include "acui.h"

// The check flags, in file order, and their check boxes.
enum ReportCheck {
  kChkApprove, kChkMultiArea, kChkEDraw, kChkHeightInfer, kChkJudge, kChkMultiLine, kChkIsochrone,
  kChkOther, kChkPaper, kChkPosition, kChkSinglePoint, kChkShadow, kChkSketch, kChkWindow, kReportCheckCount
};
// The texts, in file order, and their edits.
enum ReportText {
  kTxtClientAddress, kTxtContractorAddress, kTxtCity, kTxtClientUnit, kTxtContractorUnit, kTxtEast,
  kTxtClientEmail, kTxtContractorEmail, kTxtHeight, kTxtClientContact, kTxtContractorContact, kTxtNorth,
  kTxtOtherPurpose, kTxtProjectName, kTxtSouth, kTxtStandard, kTxtClientTel, kTxtContractorTel, kTxtWest,
  kTxtClientZip, kTxtContractorZip, kReportTextCount
};
extern const int kReportCheckIds[kReportCheckCount];
extern const int kReportTextIds[kReportTextCount];
// The 24 solar terms from "小寒" (0) to "冬至" (23).
extern const char* const kReportTerms[24];

// What a parameter file holds (and the dialog between its controls and the file).
struct CReportData {
  int checks[kReportCheckCount] = {};
  CString texts[kReportTextCount];
  int conclusion = -1;  // 0 meets, 1 does not, -1 none
  int statistics = -1;  // 0 continuous, 1 cumulative, -1 none
  CString description, conclusionText;
  int termIndex = 0;
  short rptYear = 0, rptMonth = 0, rptDay = 0, anaYear = 0, anaMonth = 0, anaDay = 0;
  short startHour = 0, startMinute = 0, startSecond = 0, endHour = 0, endMinute = 0, endSecond = 0;
  int lonDeg = 0, lonMin = 0, latDeg = 0, latMin = 0;
  float lonSec = 0, latSec = 0;
  CString reportUnit;

  enum LoadResult { kLoaded, kOtherFile, kBadFile };
  void Store(CArchive& ar) const;
  // Reads a whole file into this record. Every value is checked against what
  // its control can hold; nothing changes unless the whole file was read
  // with the right header and every value held. kBadFile gives the problem:
  // the item's number in the file, its name and why.
  LoadResult Load(CArchive& ar, CString* problem = nullptr);
};

// True when every text of d is one the parameter file keeps (GBK text
// without control characters; the two multi-line texts keep their line
// ends). Otherwise false with the first refused text's control and name.
bool ReportTextsFit(const CReportData& d, int* control = nullptr, const char** name = nullptr);

// Position of a term name among the 24; 12 when it is none of them.
int ReportTermIndex(const CString& name);

class CReportDlg : public CAcUiDialog {
  DECLARE_DYNCREATE(CReportDlg)
 public:
  enum {
    IDD = 260,
    IDC_TERM = 424, IDC_LONGITUDE = 237, IDC_LATITUDE = 238,
    IDC_REPORT_DATE = 209, IDC_END_TIME = 429, IDC_ANALYSIS_DATE = 427, IDC_START_TIME = 428,
    IDC_MEET = 398, IDC_NOT_MEET = 399, IDC_CONTINUOUS = 395, IDC_CUMULATIVE = 396,
    IDC_DESCRIPTION = 393, IDC_CONCLUSION_TEXT = 397, IDC_REPORT_UNIT = 430,
    IDC_SAVE = 420, IDC_OPEN = 421, IDC_FETCH = 422, IDC_GENERATE = 3
  };

  explicit CReportDlg(CWnd* pParent = NULL);
  ~CReportDlg() override;
  // Storing writes the fields; loading reads into a copy that is taken over
  // only when the whole file was read with a matching header.
  void Serialize(CArchive& ar) override;
  // Reads the edits into the fields first.
  bool Validate();

  CReportData m_data;
  CString m_strInstallPath;
  CReportData::LoadResult m_load = CReportData::kOtherFile;  // of the last file read
  CString m_strLoadProblem;                                  // why it was refused

  CComboBox m_comboTerm;
  CLonEdit m_editLon;
  CLatEdit m_editLat;
  CDateTimeCtrlEx m_dtpReportDate, m_dtpEnd, m_dtpAnalysisDate, m_dtpStart;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Pickers, term and DMS edits from the derived fields.
  void ShowDerivedFields();
  // True when the file was read and taken over; otherwise, after a message
  // naming the file and the problem, false with nothing changed.
  bool LoadFile(const CString& path);
  // The message box, then the control focused with its whole text selected.
  void RefuseField(int id, const CString& message);
  // The term, dates, times and location from their controls (Validate).
  void ReadDerivedFields(CReportData& d);

  afx_msg void OnSaveParams();
  afx_msg void OnOpenParams();
  afx_msg void OnFetchParams();
  afx_msg void OnGenerate();
  afx_msg void OnOtherCheck();
  afx_msg void OnReportUnitChange();
  DECLARE_MESSAGE_MAP()
};

// The TAMBERREPORT command.
void RunReportDialog();
