// The text settings window "文字设置" (dialog 291): font, standard and title
// text heights and the text style name, kept in kdfont.dat as one line
// "font;height;title height;style;". Modeless, one at a time through
// g_pTextSettingsDlg; opened by STARTFONT, closed by OK, 退出, close, a
// document closing or unload; only OK writes.
#pragma once

#include <afxwin.h>

#include "FontCombo.h"
#include "TextTools.h"
#include "adui.h"

class CSetFontDlg : public CAdUiDialog {
  DECLARE_DYNAMIC(CSetFontDlg)
 public:
  enum { IDD = 291, IDC_HEIGHT = 211, IDC_TITLE_HEIGHT = 230, IDC_STYLE = 231, IDC_FONT = 508 };

  CSetFontDlg(CWnd* pParent = NULL, HINSTANCE hInstance = NULL);

  CFontCombo m_comboFont;
  double m_dHeight;
  double m_dTitleHeight;
  CString m_strStyle;
  CString m_strFace;  // the face read when the window opened

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnClose();
  afx_msg LRESULT OnKeepFocus(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Load();
  CString SelectedFace();
  // The controls into font; false (told, the field selected) when refused.
  bool Commit(FontFile& font);
  // Hands font to the panel, writes the file and makes the host redefine
  // the style.
  void Store(const FontFile& font);
  // Prefix selection in the font list (from the second entry, wrapping).
  void SelectFont(const CString& face);
};

extern CSetFontDlg* g_pTextSettingsDlg;

// kdfont.dat in the install folder.
CString TextSettingsPath();
// Destroys the window when it exists, clears the pointer and shows the panel.
void DestroyTextSettingsDlg();
// Creates and shows the window when none is open (the body of STARTFONT).
void OpenTextSettingsDlg();
// Registers the opener with the drawing tools and the window with the
// document events.
void RegisterTextSettingsWindow();
