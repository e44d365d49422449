// The time converter "时间转换" (dialog 283): a clock time of a place and
// date converted at once between true solar and Beijing time, either way
// (a click on either caption swaps the direction). Modal, no buttons: Enter
// and Escape close it. And the conversion from Beijing time to true solar
// time for a place and date, and for the main panel's place and date (used
// by the engine to move a minute of the day between the two time bases).
//
// A result before 00:00:00 or from 24:00:00 on is shown as the clock time
// of the neighbouring day (wrapped into 0 .. 24 h).
#pragma once

#include <afxdisp.h>
#include <afxwin.h>

#include "LatLonEdit.h"
#include "dezad60.h"

class CTimeConvertDlg : public CDialog {
 public:
  enum { IDD = 283 };
  enum {
    IDC_LABEL_OUTPUT = 494,
    IDC_LABEL_INPUT = 495,
    IDC_LATITUDE = 496,
    IDC_LONGITUDE = 497,
    IDC_DATE = 498,
    IDC_TIME_INPUT = 499,
    IDC_TIME_OUTPUT = 500,
    IDC_CONVERT = 501,
  };
  explicit CTimeConvertDlg(CWnd* pParent = NULL);

  CLatEdit m_editLatitude;
  CLonEdit m_editLongitude;
  COleDateTime m_date;
  COleDateTime m_timeInput;
  COleDateTime m_timeOutput;
  CLabel m_labelInput;
  CLabel m_labelOutput;
  int m_bSolarInput;  // 1: input true solar time, result Beijing time

  void Convert();
  void UpdateLabels();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSwapDirection();
  afx_msg void OnTimeChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnConvert();
  DECLARE_MESSAGE_MAP()
};

// True solar time in decimal hours of a Beijing clock time; the clock's
// second counts from its middle so that a truncating split rounds it.
double BeijingToSolarHours(double latitudeDeg, double longitudeDeg, COleDateTime date, COleDateTime clock);
void BeijingToSolarParts(double latitudeDeg, double longitudeDeg, COleDateTime date, COleDateTime clock, int* hour,
                         int* minute, int* second);
// The same for the main panel's place (its edits as they stand) and date.
// Without the panel: "主对话框不存在!", parts 0, answers 0; else 1.
int ConvertClockTime(COleDateTime clock, int* hour, int* minute, int* second);
