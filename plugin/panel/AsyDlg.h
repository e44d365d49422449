// The analysis description "分析说明：" (dialog 281): six texts filled in before
// the drawing notes are inserted, remembered in zTamberAsy.dat (six archive
// strings) so that the next opening shows the last ones.
#pragma once

#include <afxwin.h>

#include <vector>

#include "Codec.h"

// zTamberAsy.dat: the six texts as archive strings (calculation basis,
// situation, result, basic data, location, standard day).
struct AnaDescTexts {
  CString texts[6];
};
extern const KdCodec<AnaDescTexts> kAsyCodec;
void AddAsyCodec(std::vector<KdCodecEntry>& out);

class CAnaDescDlg : public CDialog {
  DECLARE_DYNAMIC(CAnaDescDlg)
 public:
  enum {
    IDD = 281,
    IDC_RESULT = 488,
    IDC_CALC_BASIS = 489,
    IDC_BASIC_DATA = 490,
    IDC_STANDARD_DAY = 491,
    IDC_SITUATION = 492,
    IDC_LOCATION = 493
  };

  explicit CAnaDescDlg(CWnd* pParent = NULL);
  // The six texts as the file holds them.
  AnaDescTexts Texts() const;
  // The six texts from zTamberAsy.dat of the install folder; all empty (and
  // false) when it is missing or cut short.
  bool LoadTexts();

  CString m_strCalcBasis;
  CString m_strSituation;
  CString m_strResult;
  CString m_strBasicData;
  CString m_strLocation;
  CString m_strStandardDay;
  CString m_strFileName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
