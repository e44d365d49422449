// The height colour table window "高度颜色表" (dialog 330): a grid of height
// bands (number, height, colour) over colorDef.dat, generated from a maximum
// height and a band height; single band heights and colours can be edited,
// and the grid keeps the bands summing to the maximum height. OK takes the
// typed heights and writes the file (a refused height keeps the window
// open); Cancel and the close box leave the file as it was.
#pragma once

#include <afxwin.h>

#include "ColorTable.h"
#include "acui.h"
#include "dezad60.h"

class CColorGrid : public CKDGridCtrl {
 public:
  CColorGrid();
  // Shows the table's bands as rows from row 1.
  void ShowBands();
  void AppendBand(int number, double height, int aci);
  void SetHeights(double maxHeight, double bandHeight);
  void ResetColumnWidths();
  // Rebalances after the band of the row went from the old to the new height.
  void RebalanceAfterEdit();
  void OnEditCell(int row, int col, UINT nChar) override;
  void OnEndEditCell(int row, int col, CString text) override;

  // A cell's edit refused (told) by the act under way: the button whose
  // press ended the edit commits nothing, the window stays for the person.
  bool TakeRefusal();

  int m_nEditRow = 0;
  double m_dOldHeight = 0.0;
  double m_dNewHeight = 0.0;
  bool m_bRefused = false;
  CColorBandTable m_table;  // the rows' values, the two heights among them

 protected:
  void Refuse(const CString& message);
  afx_msg LRESULT OnRefusalOver(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

COLORREF GetAciColor(int aci);
int GetColorAci(COLORREF colour);
CString FormatRgb(COLORREF colour);

class CColorTableDlg : public CAcUiDialog {
 public:
  enum {
    IDD = 330,
    IDC_GRID_PLACE = 563,
    IDC_GRID = 32930,
    IDC_MAX_HEIGHT = 589,
    IDC_BAND_HEIGHT = 590
  };
  explicit CColorTableDlg(CWnd* pParent = NULL);

  bool LoadColorFile(const CString& path);
  bool SaveColorFile(const CString& path);
  void AppendBand(int number, double height, int aci);
  void RebuildBands();

  CColorGrid m_grid;
  CAcUiColorComboBox m_colours;
  double m_dMaxHeight = 100.0;
  double m_dBandHeight = 3.0;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The two edits: empty when they hold a table, else the refusal and the
  // edit it names (*field).
  CString CheckHeights(double maxHeight, double bandHeight, int* field) const;
  // The heights as the file keeps them; the bands rebuilt when they changed.
  void TakeHeights(double maxHeight, double bandHeight);
  // Both edits taken; false after the refusal box, the edit selected.
  bool CommitHeights();
  afx_msg void OnBandHeightChange();
  afx_msg void OnMaxHeightKillFocus();
  afx_msg void OnGridClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowHeights();
};
