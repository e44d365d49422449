// Degree-minute-second edits: CColorEdit (an edit with its own colours and
// font) and CLatEdit / CLonEdit, which own their text completely: keys,
// characters and mouse actions step, type or zero one field at a time and
// never reach the standard edit handling. Once the whole text is selected
// (EM_SETSEL over all of it, as the dialog manager does on Tab and a script's
// set or type does), the first digit typed replaces the whole angle: it starts
// the degrees, and the minutes and seconds not typed after it are 0.
//
// Shared controls of the host layer's services; the main panel is their only
// user so far, so they live beside it.
#pragma once

#include <afxwin.h>

class CColorEdit : public CEdit {
  DECLARE_DYNAMIC(CColorEdit)
 public:
  CColorEdit();
  ~CColorEdit() override;
  // Each answers the previous colour and repaints the control.
  COLORREF SetBkColor(COLORREF colour);
  COLORREF SetTextColor(COLORREF colour);
  // A point font of pointSize points; 0 (and no font set) when it fails.
  int SetFont(int pointSize, const char* face);
  using CWnd::SetFont;
  COLORREF GetBkColor() const { return m_crBk; }
  COLORREF GetTextColor() const { return m_crText; }

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  CFont m_font;
  COLORREF m_crBk;
  COLORREF m_crText;
  CBrush m_brBk;
};

// Common body of the two angle edits; degree limit and text form differ.
class CDmsEdit : public CColorEdit {
  DECLARE_DYNAMIC(CDmsEdit)
 public:
  // The largest seconds SetDms takes. Seconds are kept as floats, so they
  // are compared as floats: the float nearest 59.999, which typing and Down
  // on 0 give, is taken.
  static constexpr float kLatSecondsMax = 59.9999f;
  static constexpr float kLonSecondsMax = 59.999f;
  // The seconds an edit shows ("%06.3f"), as the float it holds for them
  // (typed, stepped or set as its own text).
  static float ShownSeconds(float seconds);
  // Whether seconds are exactly what an edit shows and holds: whole
  // thousandths from 0 to 59.999, the float nearest them.
  static bool ShowsSeconds(float seconds);
  // Saved seconds as an edit shows them, for the readers of saved angles: the
  // thousandth shown (30.019989, which the steps of earlier versions left,
  // is 30.020; 30.1234 is 30.123); false for what no edit shows (a negative,
  // 59.9995 and above, which would show as 60.000, not a number).
  static bool ReadSeconds(float* seconds);

  ~CDmsEdit() override;
  int SetDms(int hemisphere, int degrees, int minutes, float seconds);
  // Whether the edit shows an angle (false before the first SetDms it took).
  bool HasAngle() const;
  void GetDms(int* hemisphere, int* degrees, int* minutes, float* seconds) const;
  double GetDegrees() const;
  // The current field: 0 degrees, 1 minutes, 2 seconds, -1 before the first focus.
  int CurrentField() const;

  enum { ID_ZERO_ALL = 0x7F01, ID_ZERO_FIELD = 0x7F02 };

 protected:
  CDmsEdit(int degreeLimit, bool longitude);
  void Redisplay();
  void SelectField(int field);
  void StepField(int delta);
  void TypeSeconds(char c);
  void ReplaceWhole();

  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnZeroAll();
  afx_msg void OnZeroField();
  afx_msg LRESULT OnSetSel(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 public:
  char m_szSeconds[16];  // seconds typed so far
  int m_nDegreeLimit;
  float m_fSecondsLimit;
  int m_nSelEnd;
  int m_nSelStart;
  int m_nHemisphere;
  int m_nDegrees;
  int m_nMinutes;
  float m_fSeconds;
  CMenu m_menu;

 private:
  bool m_bLongitude;
  // Set when a field is selected or its value set by other means than
  // typing: the next digit starts the field anew, as typing over a selection.
  bool m_bFresh;
  // Set while the whole text is selected: the next digit or Backspace
  // replaces the whole angle.
  bool m_bWhole;
};

// Latitude, "%02d:%02d:%06.3f", 0 to 90 degrees.
class CLatEdit : public CDmsEdit {
  DECLARE_DYNAMIC(CLatEdit)
 public:
  CLatEdit();
};

// Longitude, "%03d:%02d:%06.3f", 0 to 180 degrees.
class CLonEdit : public CDmsEdit {
  DECLARE_DYNAMIC(CLonEdit)
 public:
  CLonEdit();
};
