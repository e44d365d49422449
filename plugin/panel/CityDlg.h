// The city picker "主要城市 [纬度] [经度]" (dialog 228) and the city entry
// "请输入城市地理位置" (dialog 229). The tree of provinces and cities lives in
// citypos.dat (one item a line, depth in leading tabs); a built-in list stands
// in when the file cannot be read.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <vector>

#include "Codec.h"
#include "dezad60.h"

// citypos.dat: one item a line (archive text lines), its depth in leading
// tabs relative to the first line's; a line of nothing but tabs gives no item.
struct CityFile {
  struct Item {
    int depth;
    CString text;
    int line;  // of the file, 1-based (not written: the order gives it)
  };
  std::vector<Item> items;
};
extern const KdCodec<CityFile> kCityCodec;
void AddCityCodec(std::vector<KdCodecEntry>& out);

class CCityDlg : public CDialog {
 public:
  enum { IDD = 228, IDC_TREE = 227 };
  enum { ID_CITY_EDIT = 32801, ID_CITY_DELETE = 32802, ID_CITY_ADD = 32803 };

  explicit CCityDlg(CWnd* pParent = NULL);
  // The tree from citypos.dat through kCityCodec (each item keeps its line
  // number as its data); false, the tree untouched, when it cannot be read.
  bool LoadTree();
  // The tree as the file holds it.
  CityFile TreeValue();
  // The built-in provinces and cities, appended at the top level.
  void InsertBuiltInList();

  int m_bChanged;
  CTreeCtrl m_tree;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnAdd();
  afx_msg void OnEdit();
  afx_msg void OnDelete();
  DECLARE_MESSAGE_MAP()
};

class CCityInputDlg : public CDialog {
 public:
  enum { IDD = 229, IDC_NAME = 211, IDC_LON_DEG = 230, IDC_LAT_DEG = 231, IDC_LON_MIN = 232, IDC_LAT_MIN = 233 };

  explicit CCityInputDlg(CWnd* pParent = NULL);

  CString m_strName;
  CString m_strLonDeg, m_strLatDeg, m_strLonMin, m_strLatMin;
  CKDNumEdit m_editLonDeg, m_editLatDeg, m_editLonMin, m_editLatMin;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// A city text as the entry writes it: the name, blanks, the latitude
// "D°M′", blanks, the longitude "D°M′" (degrees and minutes in digits; the
// latitude 0 to 90 degrees, the longitude 0 to 180, minutes 0 to 59). name
// is the name without blanks; numbers are latitude degrees, latitude
// minutes, longitude degrees, longitude minutes. Answers empty when the text
// is such a city, else the fault naming its field ("纬度的分数有误", ...).
CString ReadCityText(const CString& text, CString* name, int numbers[4]);

// A city name of whole GBK characters without control characters (the
// report's parameter file keeps no other): a lone € (0x80) is refused.
bool IsCityNameText(const CString& text);

// citypos.dat in the install folder.
CString CityFilePath();

// The body of the panel's city button: runs the picker modally.
INT_PTR OpenCityDlg();
